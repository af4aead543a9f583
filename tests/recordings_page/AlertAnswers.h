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
    juce::AlertWindow* box = nullptr;
    apptest::pumpUntil ([&]
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                box = alert;
        return box != nullptr;
    }, 2000);

    if (box == nullptr)
        return {};

    const auto text = apptest::messageOf (*box);
    apptest::alertButtons (*box)[0]->triggerClick();
    apptest::pumpFor (20);
    return text;
}
}
