/*
 * Declares the look's overrides. Each one replaces the V4 drawing of one widget part, and
 * createDocumentWindowButton together with positionDocumentWindowButtons makes and lays out the
 * title-bar buttons.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The updater's look: its embedded typefaces, a few colours and a flat, square drawing style.
    Everything not overridden here draws as the framework's V4 look. */
class VantLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VantLookAndFeel();

    /* Fonts named as the default sans-serif or as Avenir resolve to the embedded Avenir; other
       names go to the embedded lookup unchanged. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton, bool isButtonDown) override;
    /* Draws only the button's text, under its picture, and never the picture itself. */
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool isMouseOverButton, bool isButtonDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    /* Every non-separator row is 21 pixels high. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getDefaultMenuBarHeight() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    int getSliderPopupPlacement (juce::Slider&) override;

    /* Returns a new button the caller takes, or null for any type other than close, minimise or
       maximise. */
    juce::Button* createDocumentWindowButton (int buttonType) override;
    /* Sets the bounds of each non-null button, in a row running from the title bar's outer end
       inward. */
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    /* Draws the text centred in the framework's tooltip colours, in a fixed 13-point font. */
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};
