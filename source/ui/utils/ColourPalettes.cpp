/*
 * Pairs the console's ten pad colours with ten on-screen colours, index by index, and finds the
 * on-screen colour for any colour by an exact or nearest console match. The map is built during
 * static initialisation from the two palettes defined above it in this file, so their definition
 * order must stay.
 */
#include "ui/utils/ColourPalettes.h"

const ColourPalette devicePadPalette {
    juce::Colour (0xffff0000), juce::Colour (0xff801800), juce::Colour (0xff804700), juce::Colour (0xff78a401),
    juce::Colour (0xff008000), juce::Colour (0xff00803b), juce::Colour (0xff002380), juce::Colour (0xff51006f),
    juce::Colour (0xff800021), juce::Colour (0xffffffff)
};

const ColourPalette uiSwatchPalette {
    juce::Colour (0xffdd0000), juce::Colour (0xfff4511e), juce::Colour (0xffd99825), juce::Colour (0xffc6b900),
    juce::Colour (0xff388e3c), juce::Colour (0xff00bfa5), juce::Colour (0xff0470a2), juce::Colour (0xff9c27b0),
    juce::Colour (0xffff69b4), juce::Colour (0xffdafcfd)
};

// Keys are the signed ARGB values of the console colours; emplace keeps the first entry should two
// console colours ever be equal.
const std::map<juce::int32, juce::Colour> padColourMap = []
{
    std::map<juce::int32, juce::Colour> map;

    for (size_t i = 0; i < devicePadPalette.size(); ++i)
        map.emplace ((juce::int32) devicePadPalette[i].getARGB(), uiSwatchPalette[i]);

    return map;
}();

// Example: 0xffff0000 against 0xff801800 differs by 127 red and 24 green, giving 16129 + 576 =
// 16705.
float colourDistance (juce::Colour a, juce::Colour b)
{
    const auto square = [] (int difference) { return (float) difference * (float) difference; };

    return std::abs (square ((int) a.getRed() - (int) b.getRed())
                     + square ((int) a.getGreen() - (int) b.getGreen())
                     + square ((int) a.getBlue() - (int) b.getBlue()));
}

juce::Colour paletteColour (const ColourPalette& palette, int index)
{
    jassert (index >= 0 && index < (int) palette.size());
    // Release builds clamp instead of asserting: index 12 gives entry 9 and -1 gives entry 0.
    return palette[(size_t) juce::jlimit (0, (int) palette.size() - 1, index)];
}

juce::Colour nearestPaletteColour (juce::Colour colour)
{
    // An exact console colour skips the distance search.
    auto key = std::find (devicePadPalette.begin(), devicePadPalette.end(), colour);

    if (key == devicePadPalette.end())
    {
        auto best = devicePadPalette.begin();
        auto bestDistance = colourDistance (colour, *best);

        for (auto it = best + 1; it != devicePadPalette.end(); ++it)
        {
            // The strict comparison keeps the earlier palette entry when two are equally near.
            if (const auto distance = colourDistance (colour, *it); distance < bestDistance)
            {
                best = it;
                bestDistance = distance;
            }
        }

        // 1000 squared is about 31 steps on a single channel.
        if (bestDistance > 1000.0f)
            return juce::Colour (0xff000000);

        key = best;
    }

    if (const auto found = padColourMap.find ((juce::int32) key->getARGB()); found != padColourMap.end())
        return found->second;

    return *key;
}
