#pragma once

// A simulated console on a private bus, watched by the process's DeviceManager, and a fresh
// PodcastComms for each test.

#include "MessageLoop.h"
#include "RecordingListener.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "sim/ConsoleSimulator.h"
#include "support/ModelMatchesConsole.h"
#include "support/PrivateBus.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace devicetest
{
/** Command id and first argument of one frame that reached the console. */
using Exchange = std::pair<int, int>;

/** The read frames of the full re-read, in the order they must reach the console. */
inline std::vector<Exchange> fullRereadExchanges()
{
    std::vector<Exchange> expected;

    for (int bank = 0; bank < 8; ++bank)
    {
        for (int pad = 0; pad < 8; ++pad)
        {
            const int index = bank * 8 + pad;
            for (int command : { 0, 1, 2, 7, 14, 7, 16 })
                expected.emplace_back (command, index);
        }

        expected.emplace_back (17, bank);
    }

    return expected;
}

class ConsoleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One bus and one watching DeviceManager per process; the framework deletes the manager
        // at the end (see MessageThreadEnvironment).
        static testsupport::PrivateBus bus;
        DeviceManager::getInstance()->startThread();
    }

    void SetUp() override
    {
        ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));

        fillConsole();
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));

        console.setContentChanged (false);
        console.clearCommandLog();
        comms->addListener (&listener);
    }

    void TearDown() override
    {
        if (comms != nullptr)
        {
            comms->removeListener (&listener);
            comms.reset();
        }

        console.unplug();
    }

    /** Pads and banks that differ from the model's defaults. */
    void fillConsole()
    {
        for (int i = 0; i < 64; ++i)
        {
            sim::ConsoleSimulator::Pad pad;
            pad.red = (std::uint8_t) (i * 3);
            pad.green = (std::uint8_t) (i * 2);
            pad.blue = (std::uint8_t) i;
            pad.style = (std::uint8_t) (i % 4);
            pad.name = "Pad " + std::to_string (i);
            pad.soundSize = (std::uint32_t) (1000 * i);
            pad.checksum = i == 0 ? 0u : (std::uint32_t) (123 + i);
            pad.channels = i == 0 ? 0 : 2;
            pad.normalise = (i % 2) == 1;
            console.setPad (i, pad);
        }

        for (int bank = 0; bank < 8; ++bank)
            console.setBankName (bank, "Show " + std::to_string (bank));

        console.setFreeMemory (5u * 1048576u);
        console.setLastBankIndex (5);
    }

    /** The frames (not data blocks) that reached the console since the log was cleared. */
    std::vector<Exchange> frames() const
    {
        std::vector<Exchange> result;

        for (const auto& entry : console.commandLog())
            if (! entry.isDataBlock)
                result.emplace_back (entry.command(), entry.argument (0));

        return result;
    }

    /** Waits for the queue to drain, then delivers what the jobs posted to the message thread. */
    void drainAndDeliver()
    {
        ASSERT_TRUE (comms->waitUntilIdle());
        pumpFor (50);
    }

    sim::ConsoleSimulator console;
    std::unique_ptr<PodcastComms> comms = std::make_unique<PodcastComms>();
    juce::StringArray journal;
    RecordingListener listener { "page", journal };
};
}
