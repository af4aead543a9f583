#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives a menu bar component the theme's colours through the text-button colour ids that the
    look and feel paints the bar with. The open item's background is the bar background darkened by
    openItemDarkening (0.2 when the window is built, 0.4 after a theme switch). */
void setMenuBarColours (juce::Component& menuBar, float openItemDarkening);
