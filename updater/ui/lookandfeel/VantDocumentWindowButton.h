#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button of the updater's look, painted as the framework's V4 window buttons are: the
    shape in the button's colour on the scheme's widget background, swapped while the mouse is over
    it, faded when disabled or pressed, and the toggled shape while the button is on. */
class VantDocumentWindowButton : public juce::Button
{
public:
    VantDocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normalShape,
                              const juce::Path& toggledShape);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;
};
