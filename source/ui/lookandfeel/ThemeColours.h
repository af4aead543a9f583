#pragma once

// The companion application's dark/light theme: one process-wide flag and the colours that follow it.

#include <juce_graphics/juce_graphics.h>

/** The accent colour of both themes. */
inline constexpr juce::uint32 accentColour = 0xff3081d4;

/** Whether the dark theme is on (false when the process starts). */
bool isDarkMode();

/** Switches the theme flag; returns true when that changed it. Looks and feels already built keep
    their colours: the caller builds a new one. */
bool setDarkMode (bool dark);

/** Theme colour 0-9 for the current theme: 2 text, 3 page background, 5 and 7 accent, ...
    Any other index gives transparent black. */
juce::Colour getThemeColour (int index);
