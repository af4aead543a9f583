/*
 * Paints a title-bar button as a background fill with a shape scaled into a centred square.
 */
#include "ui/lookandfeel/VantDocumentWindowButton.h"

VantDocumentWindowButton::VantDocumentWindowButton (const juce::String& name, juce::Colour c,
                                                    const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

void VantDocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                            bool shouldDrawButtonAsDown)
{
    // This grey is used only when the current look is not a V4 look with a colour scheme.
    auto background = juce::Colours::grey;

    if (auto* lf = dynamic_cast<juce::LookAndFeel_V4*> (&getLookAndFeel()))
        background = lf->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

    g.fillAll (background);

    g.setColour ((! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha (0.6f) : colour);

    // While hovered, the colours swap: the whole button is filled in the shape colour, and the
    // shape is then drawn in the background colour.
    if (shouldDrawButtonAsHighlighted)
    {
        g.fillAll();
        g.setColour (background);
    }

    auto& p = getToggleState() ? toggledShape : normalShape;

    // The shape gets a height-by-height square centred in the button, shrunk by 30% of the height
    // on every side. At height 20 that leaves an 8 by 8 area, and the path is scaled to fit it
    // with its proportions kept.
    auto reducedRect = juce::Justification (juce::Justification::centred)
                           .appliedToRectangle (juce::Rectangle<int> (getHeight(), getHeight()), getLocalBounds())
                           .toFloat()
                           .reduced ((float) getHeight() * 0.3f);

    g.fillPath (p, p.getTransformToScaleToFit (reducedRect, true));
}
