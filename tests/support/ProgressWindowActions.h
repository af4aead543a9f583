#pragma once

// What a test does to a modal transfer while the message thread waits in it: act once a condition
// holds, and cancel through the progress window as the user would.

#include "files/ProgressComponent.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace testsupport
{
/** Calls action once, on the message thread, as soon as condition holds. */
class WhenThen : private juce::Timer
{
public:
    WhenThen (std::function<bool()> c, std::function<void()> a) : condition (std::move (c)), action (std::move (a)) { startTimer (2); }
    ~WhenThen() override { stopTimer(); }

    bool fired = false;

private:
    void timerCallback() override
    {
        if (condition())
        {
            stopTimer();
            fired = true;
            action();
        }
    }

    std::function<bool()> condition;
    std::function<void()> action;
};

inline void pressEscapeOnProgressWindow()
{
    if (auto* window = ProgressComponent::getSharedWindow())
        window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
}
} // namespace testsupport
