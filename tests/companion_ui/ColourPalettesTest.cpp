/*
 * Tests the palette helpers. nearestPaletteColour snaps to an entry only within a squared RGB
 * distance of 1000 and otherwise gives opaque black. colourDistance ignores alpha. paletteColour
 * clamps its index to the ten entries.
 */
#include "ui/utils/ColourPalettes.h"

#include <gtest/gtest.h>

namespace
{
TEST (ColourPalettes, NearestPaletteColour)
{
    struct Case
    {
        const char* what;
        juce::uint32 colour;
        juce::uint32 expected;
    };

    // Worked numbers: 0xd3d3d3 against white is 3 × 44² = 5808. 0x0a9e00 against 0x008000 is 10² +
    // 30² = 1000, which still maps to the swatch 0xff388e3c.
    const Case cases[] {
        { "console pink", 0xff800021, 0xffff69b4 },
        { "console white", 0xffffffff, 0xffdafcfd },
        { "console red", 0xffff0000, 0xffdd0000 },
        { "only the alpha differs: not exact, distance 0", 0x00ff0000, 0xffdd0000 },
        { "default pad colour is 5808 from white", 0xffd3d3d3, 0xff000000 },
        { "exactly 1000 from green still counts", 0xff0a9e00, 0xff388e3c },
        { "1001 from green is too far", 0xff0a9e01, 0xff000000 },
        { "half-way between two colours but too far", 0xff3c921e, 0xff000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (nearestPaletteColour (juce::Colour (c.colour)).getARGB(), c.expected);
    }

    // Each of the ten pad colours maps to the swatch at the same index.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (nearestPaletteColour (devicePadPalette[(size_t) i]), uiSwatchPalette[(size_t) i]) << i;
}

TEST (ColourPalettes, DistanceIgnoresAlphaAndIsSquaredOverRgb)
{
    EXPECT_EQ (colourDistance (juce::Colour (0xffff0000), juce::Colour (0x00ff0000)), 0.0f);
    EXPECT_EQ (colourDistance (juce::Colour (0xff000000), juce::Colour (0xffffffff)), 3.0f * 255.0f * 255.0f);
    // 0x0a² + (0x9e − 0x80)² + 1² = 100 + 900 + 1 = 1001.
    EXPECT_EQ (colourDistance (juce::Colour (0xff0a9e01), juce::Colour (0xff008000)), 1001.0f);
    EXPECT_EQ (colourDistance (juce::Colour (0xff008000), juce::Colour (0xff0a9e01)), 1001.0f);
}

TEST (ColourPalettes, PaletteIndexOutsideTheTableGivesTheNearestEnd)
{
    struct Case
    {
        int index;
        size_t entry;
    };

    // -1 clamps to the first entry; 10 and 1000 clamp to the last.
    for (const auto& c : { Case { 0, 0 }, Case { 3, 3 }, Case { 9, 9 }, Case { -1, 0 }, Case { 10, 9 }, Case { 1000, 9 } })
    {
        EXPECT_EQ (paletteColour (devicePadPalette, c.index), devicePadPalette[c.entry]) << c.index;
        EXPECT_EQ (paletteColour (uiSwatchPalette, c.index), uiSwatchPalette[c.entry]) << c.index;
    }
}
}
