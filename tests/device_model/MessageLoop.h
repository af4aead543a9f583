#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace devicetest
{
/** Runs the message loop of the calling thread (the test's message thread) until done() holds or
    the time is up; returns done(). */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

/** Delivers every message already posted. */
inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
}
