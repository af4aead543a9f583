#pragma once

// What the benchmarks that run the companion's show code against a simulated console share: a work
// folder of their own, the wait for the connection thread, the show dialogs that answer by
// themselves, the test tones they put on the pads, and a timer.

#include "device/DeviceManager.h"
#include "files/ShowDialogs.h"
#include "sim/ConsoleSimulator.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace benchsupport
{
/** A new folder for the run, made the program's bus, temporary, cache and settings folders
    (VANT_HID_BUS, TMPDIR, XDG_CACHE_HOME, XDG_CONFIG_HOME), so that nothing of the user's is read
    or written. The caller deletes it. */
inline juce::File makeWorkFolder (const juce::String& prefix)
{
    const auto work = juce::File::createTempFile (prefix);
    work.getChildFile ("bus").createDirectory();
    work.getChildFile ("tmp").createDirectory();
    ::setenv ("VANT_HID_BUS", work.getChildFile ("bus").getFullPathName().toRawUTF8(), 1);
    ::setenv ("TMPDIR", work.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", work.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", work.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    return work;
}

/** Wall-clock seconds that work takes. */
inline double secondsFor (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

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
