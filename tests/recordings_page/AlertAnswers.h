#pragma once

// The page's confirmation and error boxes as a user meets them: a synchronous box answered with
// one of its buttons, an asynchronous one read and closed.

#include "companion_app/AppTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cardtest
{
// The framework keeps an alert's text only as its accessible description: title + ". " + text.
inline juce::String messageOf (juce::AlertWindow& alert)
{
    return alert.getDescription().substring (alert.getName().length() + 2);
}

/** Answers the next synchronous box with one of its buttons and keeps its text. */
class Answerer : private juce::Timer
{
public:
    explicit Answerer (int buttonIndex) : button (buttonIndex) { startTimer (20); }
    ~Answerer() override { stopTimer(); }

    juce::String message;

private:
    void timerCallback() override
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
        {
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            {
                stopTimer();
                message = messageOf (*alert);
                apptest::alertButtons (*alert)[button]->triggerClick();
                return;
            }
        }
    }

    int button;
};

/** The text of the error box that is open, or "" when there is none; closes it. */
inline juce::String takeErrorBox()
{
    juce::String text;
    apptest::pumpUntil ([&]
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                text = messageOf (*alert);
        return text.isNotEmpty();
    }, 2000);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    apptest::pumpFor (20);
    return text;
}
}
