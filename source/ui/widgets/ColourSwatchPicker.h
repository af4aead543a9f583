#pragma once

// A 5 x 2 grid of round colour swatches taken from one of the two colour palettes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class ColourSwatchPicker : public juce::Component,
                           public juce::ChangeBroadcaster
{
public:
    /** usesPadPalette: offer the console's pad colours (drawn as their on-screen colours) instead of
        the on-screen colours. */
    explicit ColourSwatchPicker (bool usesPadPalette);

    /** Selects the swatch of that colour, or the nearest one however far; no repaint, no message. */
    void setSelectedColour (juce::Colour);

    /** The selected swatch's colour value. */
    juce::Colour getSelectedColour() const;

    void paint (juce::Graphics&) override;

    /** Selects the swatch under the release and sends a change message. */
    void mouseUp (const juce::MouseEvent&) override;

private:
    static constexpr int columns = 5;
    static constexpr int rows = 2;

    const bool usesPadPalette;
    std::array<juce::Colour, (size_t) (columns * rows)> swatchColours;
    int selectedSwatch = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourSwatchPicker)
};
