#pragma once

// Helpers shared by the console-link tests: a private virtual bus per test, and waiting for a
// condition with a deadline.

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

/** A fresh bus folder for this test; set before any device or host enumerates. */
class ScopedTestBus
{
public:
    ScopedTestBus()
        : folder (juce::File::createTempFile ("vant-bus"))
    {
        folder.createDirectory();
        ::setenv ("VANT_HID_BUS", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTestBus() { folder.deleteRecursively(); }

    const juce::File folder;
};

/** Polls condition every 5 ms; true as soon as it holds, false after timeoutMs. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

/** Milliseconds taken by f. */
inline double millisecondsFor (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
