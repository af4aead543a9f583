/*
 * Holds one process-wide theme flag and turns a colour index 0-9 into that theme's value from a
 * fixed table, reading the flag on every call so a switch shows on the next lookup.
 */
#include "ui/lookandfeel/ThemeColours.h"

namespace
{
bool darkModeEnabled = false;

// Packs an opaque grey: level 0.8 gives c = 204, so 0xffcccccc; the 255.996 factor lets 1.0 reach
// 255 and no further.
constexpr juce::uint32 greyLevel (double level)
{
    const auto c = (juce::uint32) (level * 255.996);
    return 0xff000000 | (c << 16) | (c << 8) | c;
}

// Dark and light value of each theme colour.
constexpr juce::uint32 themeColours[10][2] {
    { 0xff888888, 0xff888888 },
    { 0xffdddddd, 0xffaaaaaa },
    { 0xffcccccc, 0xff3f4041 },
    { 0xff282828, 0xffffffff },
    { 0xff181818, 0xffeeeeee },
    { accentColour, accentColour },
    { 0xff222222, 0xfff2f2f2 },
    { accentColour, accentColour },
    { greyLevel (0.8), greyLevel (0.3) },
    { greyLevel (0.3), greyLevel (0.8) }
};
}

bool isDarkMode()
{
    return darkModeEnabled;
}

bool setDarkMode (bool dark)
{
    const auto changed = dark != darkModeEnabled;
    darkModeEnabled = dark;
    return changed;
}

juce::Colour getThemeColour (int index)
{
    // The unsigned cast folds negative indices into the same test: -1 becomes huge and gives
    // transparent black.
    if ((unsigned int) index >= 10u)
        return juce::Colour (0x00000000);

    // Column 0 holds the dark value, column 1 the light one.
    return juce::Colour (themeColours[index][darkModeEnabled ? 0 : 1]);
}
