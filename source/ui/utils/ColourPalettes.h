#pragma once

// The ten pad colours of the console and the ten colours that stand for them on screen.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>

using ColourPalette = std::array<juce::Colour, 10>;

/** The colour values a pad can hold: stored in pad records, sent to the console, written to shows. */
extern const ColourPalette devicePadPalette;

/** The on-screen colours of the pad colours, index by index; also the choice of recording colours. */
extern const ColourPalette uiSwatchPalette;

/** Each console colour (as a signed 32-bit value) mapped to its on-screen colour. */
extern const std::map<juce::int32, juce::Colour> padColourMap;

/** Squared distance of two colours over red, green and blue; alpha is ignored. */
float colourDistance (juce::Colour a, juce::Colour b);

/** Entry index of a palette; an index outside 0-9 is a caller's mistake and gives the nearest end. */
juce::Colour paletteColour (const ColourPalette& palette, int index);

/** The on-screen colour of the console colour nearest to the given one, or opaque black when even
    the nearest is more than 1000 away. */
juce::Colour nearestPaletteColour (juce::Colour colour);
