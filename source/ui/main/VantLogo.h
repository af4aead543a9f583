#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The maker's logo from the embedded SVG, in the current theme: in dark mode its dark parts
    (0xff231f20) are drawn light grey (0xffbfbfbf). */
std::unique_ptr<juce::Drawable> createVantLogo();
