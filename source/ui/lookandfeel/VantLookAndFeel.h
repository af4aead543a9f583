/*
 * Declares the application's LookAndFeel_V4 subclass, which overrides the framework's draw, font
 * and layout hooks for the widget families listed below; components reach these hooks through the
 * desktop default look. Because an instance's colours are fixed, MainComponent changes theme by
 * building a new instance, making it the default, then freeing the old one. The file browser
 * layout and the private colour setter are defined in VantLookAndFeelFileBrowser.cpp, where the
 * chooser is coloured light whatever the theme.
 */
#pragma once

// The companion application's look: dark or light colours fixed when an instance is built, the
// embedded "Avenir" typefaces, and its own drawing of the standard widgets.

#include <juce_gui_basics/juce_gui_basics.h>

class VantLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Takes the colours of the theme that is current now. */
    VantLookAndFeel();

    // The framework asks this for a typeface whenever a font drawn with this look is rendered, so
    // it decides which typeface backs each font.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // Receives the button's height, so the font can be sized to fit it.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Alert windows
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    // Returns one width per button, in the array's order, which the alert window uses to lay out
    // its row of buttons.
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Menu bar
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // The combo box owns the label returned here and builds a new one when its look and feel
    // changes.
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    // Places the label made above inside the combo box; the framework calls it again when the box
    // is resized.
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Labels
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                const juce::Slider::SliderStyle, juce::Slider&) override;
    // The value arrives as a 0-to-1 proportion of the range and the end angles in radians, so
    // halfway between 0 and π is π/2.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // The slider owns the returned label, which serves as its editable value box.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Tooltips
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    // The width and height are those of the bounds returned by getTooltipBounds, so the two must
    // agree on the text's size.
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Call-out boxes
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;

    // Scroll bars
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    // Progress bars
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;

    // The framework's own file chooser (VantLookAndFeelFileBrowser.cpp)
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

private:
    // Gives the chooser's folder box, file name box and list rows fixed light colours; only the
    // list's selection takes the accent colour.
    void setFileBrowserColours();

    // Where the highlight sweeping over the progress bars is, as a fraction of a bar's width.
    float shimmerPosition = -0.5f;

    // Forbids copying and, in debug builds, reports instances that are never freed.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantLookAndFeel)
};
