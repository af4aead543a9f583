#pragma once

// The page's error boxes as a user meets them: read and closed. Its confirmation boxes are answered
// by apptest::AlertAnswerer.

#include "companion_app/AppTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cardtest
{
/** The text of the error box that is open, or "" when there is none; closes it. */
inline juce::String takeErrorBox()
{
    juce::String text;
    apptest::pumpUntil ([&]
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                text = apptest::messageOf (*alert);
        return text.isNotEmpty();
    }, 2000);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    apptest::pumpFor (20);
    return text;
}
}
