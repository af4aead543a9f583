#pragma once

// The soundboard's icons, drawn from the SVG artwork compiled into the program. Each icon is drawn
// in opaque black; the functions here give it in the colour its place asks for.

#include <juce_gui_basics/juce_gui_basics.h>

namespace SoundboardIcons
{
enum class Icon
{
    loadSound,
    bankNext,
    bankPrevious,
    saveSound,
    sendSound,
    clear,
    styleLatch,
    stylePause,
    styleReplay,
    stylePlay
};

/** The icon with its opaque black replaced by colour (left black when colour is black). */
std::unique_ptr<juce::Drawable> create (Icon icon, juce::Colour colour = juce::Colours::black);
}
