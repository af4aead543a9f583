#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A new picture of the named product ("KQ-7", "Orvane", "Halvex Pro" or "Skylet", compared
    exactly): the product cabled to a computer when connectedView is true, else the product alone.
    Null for any other name. Each call parses the picture again. */
std::unique_ptr<juce::Drawable> productImageForName (const juce::String& productName, bool connectedView);
