#pragma once

// Helpers shared by the updater engine's tests: a private virtual HID bus per test and waiting for
// a condition.

#include "sim/UsbProductDevice.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <functional>

/** A fresh bus folder for one test, made before anything enumerates and removed afterwards. */
class ScopedTestBus
{
public:
    ScopedTestBus()
        : folder (juce::File::createTempFile ("vant-bus"))
    {
        folder.createDirectory();
        setenv ("VANT_HID_BUS", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTestBus() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

/** Polls until the condition holds or the time is up; true when it held. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

inline int countEvents (const sim::UsbProductDevice& device, const juce::String& prefix)
{
    int count = 0;
    for (const auto& e : device.events())
        if (juce::String (e.text).startsWith (prefix))
            ++count;
    return count;
}

/** The time of the first event with exactly this text at or after fromMs; -1 when there is none. */
inline double eventTime (const sim::UsbProductDevice& device, const std::string& text, double fromMs = 0)
{
    for (const auto& e : device.events())
        if (e.text == text && e.timeMs >= fromMs)
            return e.timeMs;
    return -1;
}
