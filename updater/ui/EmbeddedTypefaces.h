#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typeface compiled into the updater for the font's family and style: "Avenir" in the styles
    "Book" (or the default style), "Light", "Medium", "Heavy" and "Black", and "Roboto" in
    "Regular" (or the default style), "Medium", "Bold" and "Condensed". Any other font gets the
    platform's typeface for it, so the result is never null. Made anew on each call; the
    framework's typeface cache keeps them. */
juce::Typeface::Ptr getEmbeddedTypeface (const juce::Font& font);
