#pragma once

#include "radio_stack/TraceCapture.h"
#include "support/PrivateBus.h"

#include "engine/RadioDeviceManager.h"
#include "sim/RadioModuleDevice.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <filesystem>
#include <functional>

namespace radiotest
{
/** What the listeners hear, in order. */
struct HeardListener : public RadioDeviceManagerListener
{
    void connectionChanged (bool connected) override { connections.push_back (connected); }
    void progressChanged (std::uint8_t percent) override { percents.push_back (percent); }
    void updateFinished() override { ++finished; }
    void updateFailed (RadioUpdateFailure reason) override
    {
        failures.push_back (reason);
        reportsBeforeFailure = percents.size();
    }

    std::vector<bool> connections;
    std::vector<int> percents;
    int finished = 0;
    std::vector<RadioUpdateFailure> failures;
    std::size_t reportsBeforeFailure = 0;
};

/** Gives the process a temporary folder of its own (TMPDIR) for its lifetime, so the manager's
    image folder and its sweep stay inside it. */
class PrivateTemporaryFolder
{
public:
    PrivateTemporaryFolder()
    {
        char pattern[] = "/tmp/radio-tmp-XXXXXX";
        folder = ::mkdtemp (pattern);
        ::setenv ("TMPDIR", folder.c_str(), 1);
    }
    ~PrivateTemporaryFolder()
    {
        ::unsetenv ("TMPDIR");
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    std::string folder;
};

/** The flash a device holds once the image was written into it: erased outside the ranges. */
inline std::vector<std::uint8_t> flashWithImage (const sim::RadioImageRecipe& recipe)
{
    std::vector<std::uint8_t> flash (recipe.rangeSize, 0xFF);
    const auto data = sim::radioImageData (recipe);
    std::size_t taken = 0;
    for (int i = 0; i < recipe.rangeCount; ++i)
    {
        const auto& range = recipe.ranges[static_cast<std::size_t> (i)];
        std::copy_n (data.begin() + static_cast<long> (taken), range.size, flash.begin() + static_cast<long> (range.address - recipe.rangeStart));
        taken += range.size;
    }
    return flash;
}

/** The radio-module manager on the message loop of the test, with a simulated module on a bus of
    the test's own. The manager is made by the test (make), after it prepared the folders. */
class ManagerFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (manager != nullptr)
        {
            manager->stopThread();
            manager->removeListener (&heard);
        }
        manager.reset();
        if (module != nullptr)
            module->unplug();
        if (HasFailure())
            for (const auto& line : trace.lines())
                std::printf ("trace: %s\n", line.c_str());
    }

    void make()
    {
        manager = std::make_unique<RadioDeviceManager>();
        manager->addListener (&heard);
    }

    void plugModule (sim::RadioModuleDevice::Options options = {}, const char* fault = nullptr)
    {
        module = std::make_unique<sim::RadioModuleDevice> (options);
        if (fault != nullptr)
        {
            ASSERT_TRUE (module->applyFaultSpec (fault));
        }
        ASSERT_TRUE (module->plug());
    }

    /** Runs the message loop until the condition holds; false when the time ran out. */
    bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    void dispatchFor (int ms)
    {
        dispatchUntil ([] { return false; }, ms);
    }

    bool connects()
    {
        manager->startThread();
        return dispatchUntil ([&] { return ! heard.connections.empty() && heard.connections.back(); }, 5000);
    }

    PrivateTemporaryFolder temporary;
    testsupport::PrivateBus bus;
    TraceCapture trace;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<sim::RadioModuleDevice> module;
    std::unique_ptr<RadioDeviceManager> manager;
    HeardListener heard;
};
} // namespace radiotest
