#pragma once

// Style constants shared by the updater's interface.

#include <juce_graphics/juce_graphics.h>

/** The accent colour: page titles, gold bars, button pictures and the window's close button. */
inline const juce::Colour goldColour { 0xffb29659 };

/** The heaviest Avenir face at the given height (the framework clamps it to 0.1-10000). */
inline juce::Font getHeavyFont (float height)
{
    return juce::Font ("Avenir", "Heavy", height);
}
