/*
 * Checks the theme colour table and the dark-mode switch. For every index from 0 to 9 in both
 * modes, getThemeColour must give the listed ARGB, and indices outside that range must give 0.
 * setDarkMode must report whether it actually changed the mode. Both tests change the shared mode,
 * so each one finishes in light mode.
 */
#include "ui/lookandfeel/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
TEST (ThemeColours, EachIndexHasItsDarkAndLightValue)
{
    struct Case
    {
        int index;
        juce::uint32 dark, light;
    };

    // Indices 10, -1 and 1 << 30 lie outside the table and expect 0 in both modes. That covers
    // values just past the end, negative values and very large values.
    const Case cases[] {
        { 0, 0xff888888, 0xff888888 }, { 1, 0xffdddddd, 0xffaaaaaa }, { 2, 0xffcccccc, 0xff3f4041 },
        { 3, 0xff282828, 0xffffffff }, { 4, 0xff181818, 0xffeeeeee }, { 5, 0xff3081d4, 0xff3081d4 },
        { 6, 0xff222222, 0xfff2f2f2 }, { 7, 0xff3081d4, 0xff3081d4 }, { 8, 0xffcccccc, 0xff4c4c4c },
        { 9, 0xff4c4c4c, 0xffcccccc }, { 10, 0, 0 }, { -1, 0, 0 }, { 1 << 30, 0, 0 },
    };

    for (const bool dark : { true, false })
    {
        setDarkMode (dark);

        for (const auto& c : cases)
            EXPECT_EQ (getThemeColour (c.index).getARGB(), dark ? c.dark : c.light) << c.index << (dark ? " dark" : " light");
    }

    // Restores the light mode that the other tests expect to start from.
    setDarkMode (false);
}

TEST (ThemeColours, SetDarkModeTellsWhetherItChangedAnything)
{
    // Forces a known starting mode whatever earlier tests left, so the first false below means "no
    // change" rather than depending on order.
    setDarkMode (false);
    EXPECT_FALSE (setDarkMode (false));
    EXPECT_FALSE (isDarkMode());
    EXPECT_TRUE (setDarkMode (true));
    EXPECT_TRUE (isDarkMode());
    EXPECT_FALSE (setDarkMode (true));
    EXPECT_TRUE (setDarkMode (false));
    EXPECT_FALSE (isDarkMode());
}
}
