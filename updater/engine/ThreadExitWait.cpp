#include "engine/ThreadExitWait.h"

#include <juce_core/juce_core.h>

#include <cmath>

bool waitUnlessThreadExits (int milliseconds)
{
    auto* thread = juce::Thread::getCurrentThread();

    if (thread == nullptr)
    {
        juce::Thread::sleep (milliseconds);
        return true;
    }

    // stopThread() notifies the thread, which wakes the wait; the flag is checked again because a
    // notification may have been used up by an earlier wait.
    const auto end = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, milliseconds);

    for (;;)
    {
        if (thread->threadShouldExit())
            return false;

        const auto left = end - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0)
            return true;

        thread->wait (static_cast<int> (std::ceil (left)));
    }
}
