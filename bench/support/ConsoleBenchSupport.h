#pragma once

// What the benchmarks that run the companion's show code against a simulated console share: the
// wait for the connection thread, the show dialogs that answer by themselves, and the test tones
// they put on the pads.

#include "device/DeviceManager.h"
#include "files/ShowDialogs.h"
#include "sim/ConsoleSimulator.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdint>

namespace benchsupport
{
/** Runs the message loop until the device manager reports the console connected (or not), for at
    most ten seconds; false when it never did. */
inline bool waitForConnection (bool connected)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (DeviceManager::getInstance()->isConnected() == connected)
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return false;
}

/** Show dialogs that save to and open target without asking; a message is printed and taken for
    a failure. */
inline void answerShowDialogsWith (const juce::File& target, bool& failed)
{
    ShowDialogs dialogs;
    dialogs.chooseShowToSave = [target] (const juce::File&) { return target; };
    dialogs.chooseShowToOpen = [target] (const juce::File&) { return target; };
    dialogs.showMessage = [&failed] (const juce::String& message)
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        failed = true;
    };
    ShowDialogs::set (dialogs);
}

/** frames of 16-bit mono sine, its pitch a little higher for each pad, so that no two pads share a
    sound. */
inline sim::ConsoleSimulator::Audio tone (int pad, int frames)
{
    sim::ConsoleSimulator::Audio pcm ((size_t) frames * 2);

    for (int i = 0; i < frames; ++i)
    {
        const auto s = (std::int16_t) (12000 * std::sin (i * (0.01 + 0.001 * pad)));
        pcm[(size_t) (2 * i)] = (std::uint8_t) (s & 0xff);
        pcm[(size_t) (2 * i + 1)] = (std::uint8_t) ((std::uint16_t) s >> 8);
    }

    return pcm;
}
}
