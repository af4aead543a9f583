/*
 * Draws the companion application's widgets on top of the framework's V4 look. The constructor
 * copies one theme's column of the colour table onto the instance, so each instance keeps the
 * theme that was on when it was built, and the drawing methods read those colours back through
 * findColour; a few methods instead read the theme flag while painting. Fonts pass through
 * getTypefaceForFont, which sends listed regions to a Unicode face, the Book, Medium and Black
 * styles to embedded faces and everything else to the platform. Several methods change behaviour
 * by component id or name ("MS", "info", "TrimSlider", "ALERT", hex text in a slider's id). The
 * progress bar keeps a shimmer position that each paint advances, so its animation moves only
 * while bars are repainted.
 */
#include "ui/lookandfeel/VantLookAndFeel.h"

#include "ui/lookandfeel/CompanionTypefaces.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/translation/TranslationChoice.h"

#include <juce_gui_extra/juce_gui_extra.h>

using namespace juce;

namespace
{
// One colour id with its packed ARGB value for the dark and the light theme; the constructor picks
// one of the two columns.
struct ThemedColour
{
    int id;
    uint32 dark, light;
};

// The colours each instance sets, for the dark and the light theme; all others keep the V4 values.
const ThemedColour colourTable[] {
    { TextButton::buttonColourId,                     0xff282828, 0xffffffff },
    { TextButton::buttonOnColourId,                   0xff4444ff, 0xff4444ff },
    { TextButton::textColourOnId,                     0xffcccccc, 0xff3f4041 },
    { TextButton::textColourOffId,                    0xffcccccc, 0xff3f4041 },
    { ToggleButton::textColourId,                     0xffffffff, 0xffffffff },
    { TextEditor::backgroundColourId,                 0x00000000, 0x00000000 },
    { TextEditor::textColourId,                       0xffcccccc, 0xff3f4041 },
    { TextEditor::highlightColourId,                  0xff3081d4, 0xff3081d4 },
    { TextEditor::highlightedTextColourId,            0xffdddddd, 0xffdddddd },
    { TextEditor::outlineColourId,                    0x00000000, 0x00000000 },
    { TextEditor::focusedOutlineColourId,             0x00000000, 0x00000000 },
    { TextEditor::shadowColourId,                     0x00000000, 0x00000000 },
    { CaretComponent::caretColourId,                  0xff888888, 0xff888888 },
    { Label::backgroundColourId,                      0xff282828, 0xffffffff },
    { Label::textColourId,                            0xffcccccc, 0xff3f4041 },
    { Label::outlineColourId,                         0xffaaaaaa, 0xffaaaaaa },
    { Label::backgroundWhenEditingColourId,           0x00000000, 0x00000000 },
    { Label::textWhenEditingColourId,                 0xffcccccc, 0xff3f4041 },
    { Label::outlineWhenEditingColourId,              0x00000000, 0x00000000 },
    { ScrollBar::backgroundColourId,                  0x00000000, 0x00000000 },
    { ScrollBar::thumbColourId,                       0xffcccccc, 0xff3f4041 },
    { ComboBox::textColourId,                         0xffdddddd, 0xffdddddd },
    { ComboBox::backgroundColourId,                   0x55000000, 0x55000000 },
    { ComboBox::arrowColourId,                        0xffdddddd, 0xffdddddd },
    { ComboBox::outlineColourId,                      0xb2808080, 0xb2808080 },
    { ListBox::backgroundColourId,                    0xff282828, 0xffffffff },
    { ListBox::outlineColourId,                       0xb2808080, 0xb2808080 },
    { ListBox::textColourId,                          0xff000000, 0xff000000 },
    { Slider::thumbColourId,                          0xff000000, 0xff000000 },
    { Slider::trackColourId,                          0xff808080, 0xff808080 },
    { Slider::rotarySliderFillColourId,               0xffffd700, 0xffffd700 },
    { Slider::rotarySliderOutlineColourId,            0x66000000, 0x66000000 },
    { Slider::textBoxTextColourId,                    0x00000000, 0x00000000 },
    { Slider::textBoxBackgroundColourId,              0x00000000, 0x00000000 },
    { Slider::textBoxHighlightColourId,               0xffffffff, 0xffffffff },
    { Slider::textBoxOutlineColourId,                 0x00000000, 0x00000000 },
    { ResizableWindow::backgroundColourId,            0xff777777, 0xff777777 },
    { TooltipWindow::backgroundColourId,              0xff444444, 0xff444444 },
    { TooltipWindow::textColourId,                    0xffeeeeee, 0xffeeeeee },
    { TooltipWindow::outlineColourId,                 0x00000000, 0x00000000 },
    { LassoComponent<int>::lassoFillColourId,         0x66dddddd, 0x66dddddd },
    { LassoComponent<int>::lassoOutlineColourId,      0x99111111, 0x99111111 },
    { KeyMappingEditorComponent::backgroundColourId,  0x00000000, 0x00000000 },
    { KeyMappingEditorComponent::textColourId,        0xff000000, 0xff000000 },
    { FileSearchPathListComponent::backgroundColourId, 0xffffffff, 0xffffffff },
    { FileChooserDialogBox::titleTextColourId,        0xff000000, 0xff000000 },
    { DrawableButton::textColourId,                   0xff000000, 0xff000000 },
    { DrawableButton::backgroundOnColourId,           0x00000000, 0x00000000 },
    { DrawableButton::backgroundColourId,             0x00000000, 0x00000000 },
    { AlertWindow::backgroundColourId,                0xffffffff, 0xffffffff },
    { AlertWindow::textColourId,                      0xff333333, 0xff333333 },
    { ProgressBar::backgroundColourId,                0xff999999, 0xff999999 },
    { ProgressBar::foregroundColourId,                0xff009900, 0xff009900 },
    { PopupMenu::backgroundColourId,                  0xff282828, 0xffffffff },
    { PopupMenu::textColourId,                        0xffcccccc, 0xff3f4041 },
    { PopupMenu::highlightedTextColourId,             0xff282828, 0xffffffff },
    { PopupMenu::highlightedBackgroundColourId,       accentColour, accentColour },
    { PopupMenu::headerTextColourId,                  0xff000000, 0xff000000 },
};

// Red, green and blue each multiplied by factor (truncated), alpha kept.
Colour scaled (Colour c, float factor)
{
    // Colours::darkgreen is (0, 100, 0): factor 0.4 gives (0, 40, 0) and 0.5 gives (0, 50, 0).
    return Colour ((uint8) ((float) c.getRed() * factor),
                   (uint8) ((float) c.getGreen() * factor),
                   (uint8) ((float) c.getBlue() * factor),
                   c.getAlpha());
}

// The tooltip text as both the bounds and the drawing lay it out.
TextLayout layoutTooltipText (const String& text, Colour colour)
{
    AttributedString s;
    s.setJustification (Justification::centredLeft);
    s.append (text, Font (17.0f), colour);

    TextLayout layout;
    // Lines wrap at 500 pixels and are evened out in length, so a long tip becomes several lines
    // of similar width instead of one full line and a short one.
    layout.createLayoutWithBalancedLineLengths (s, 500.0f);
    return layout;
}

// An opaque grey of level 0-1.
Colour greyOfLevel (float level)
{
    // The level is clamped to 0-1 first; 255.996 lets 1.0 map to 255, while 0.5 gives 127.
    const auto c = (uint8) (jlimit (0.0f, 1.0f, level) * 255.996f);
    return Colour (c, c, c);
}
}

// The theme is read once here; a later setDarkMode leaves this instance's table colours as they
// are.
VantLookAndFeel::VantLookAndFeel()
{
    const auto dark = isDarkMode();

    // Each table entry overrides the base class value for its id; ids not in the table keep the
    // base values.
    for (const auto& entry : colourTable)
        setColour (entry.id, Colour (dark ? entry.dark : entry.light));

    setFileBrowserColours();

    setDefaultSansSerifTypefaceName (CompanionTypefaces::avenirFamily);
    // Asks for native alert windows; drawAlertBox and the alert fonts below serve only the alerts
    // the framework still draws itself.
    setUsingNativeAlertWindows (true);
}

//==============================================================================
Typeface::Ptr VantLookAndFeel::getTypefaceForFont (const Font& font)
{
    // Checked before the style: in a listed region every style, including Bold and Medium, gets
    // the Unicode face, because the embedded faces lack those scripts.
    if (isListedRegion())
        return CompanionTypefaces::createUnicodeTypeface (font.getHeight());

    const auto style = font.getTypefaceStyle();

    // Styles match exactly, bracketed placeholder forms included; the family is never checked, so
    // a font naming any family with style "Regular" is drawn with the embedded Book face.
    if (style == "Book" || style == "Regular" || style == "<Regular>")
        return CompanionTypefaces::createAvenirBook();

    if (style == "Medium" || style == "<Medium>")
        return CompanionTypefaces::createAvenirMedium();

    // "Bold" is served by the Black face; there is no separate bold face.
    if (style == "Black" || style == "Bold" || style == "<Bold>")
        return CompanionTypefaces::createAvenirBlack();

    // Any other style, "Italic" or "Light" for example, goes to the platform with "Avenir"
    // standing for the sans-serif placeholder, and createPlatformTypeface swaps an uninstalled
    // family for the desktop's default sans face.
    return CompanionTypefaces::createPlatformTypeface (font, CompanionTypefaces::avenirFamily);
}

//==============================================================================
void VantLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                                            bool, bool shouldDrawButtonAsDown)
{
    // Ordinary buttons use their whole bounds.
    auto area = button.getLocalBounds();

    // Buttons joined to a neighbour leave a gap for its outline.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight()
         || button.isConnectedOnTop() || button.isConnectedOnBottom())
    {
        // A connected button is inset 2 pixels on every side: a 100x30 button gets (2, 2, 96, 26);
        // jmax keeps tiny buttons from going negative.
        area = { 2, 2, jmax (0, button.getWidth() - 4), jmax (0, button.getHeight() - 4) };

        // Connected on the right, the area grows back 2 pixels, so 96 becomes 98 and reaches the
        // button's right edge.
        if (button.isConnectedOnRight())
            area.setWidth (area.getWidth() + 2);
    }

    // A disabled button uses half alpha for fill and outline alike; an enabled one keeps the given
    // colour's own alpha.
    const auto alpha = button.isEnabled() ? backgroundColour.getFloatAlpha() : 0.5f;
    // A pressed button ignores the given colour and fills opaque grey.
    const auto fill = shouldDrawButtonAsDown ? Colour (0xff666666) : backgroundColour.withAlpha (alpha);

    // A further 1-pixel inset keeps the 1-pixel outline stroke inside the area; sizes clamp at
    // zero.
    const auto r = Rectangle<int> (area.getX() + 1, area.getY() + 1,
                                   jmax (0, area.getWidth() - 2), jmax (0, area.getHeight() - 2)).toFloat();

    g.setColour (fill);
    g.fillRoundedRectangle (r, 4.0f);

    // The outline colour follows the theme flag at paint time, not the colours this instance was
    // built with.
    g.setColour (Colour (isDarkMode() ? 0xffddddddu : 0xffaaaaaau).withAlpha (alpha));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

void VantLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    // Pressed picks textColourOffId and unpressed textColourOnId; the table gives both the same
    // value, so only buttons that set them apart show a difference.
    auto colour = button.findColour (shouldDrawButtonAsDown ? TextButton::textColourOffId : TextButton::textColourOnId);

    if (! button.isEnabled())
        colour = colour.withAlpha ((uint8) 0x7f);

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // One line at full horizontal scale: text that does not fit is shortened rather than squeezed.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), Justification::centred, 1, 1.0f);
}

// Component id "MS" gets a font as tall as the button; any other button gets half its height, so a
// 40-pixel button gets 20.
Font VantLookAndFeel::getTextButtonFont (TextButton& button, int buttonHeight)
{
    // Also what a button's best width for its text is measured with.
    return Font (button.getComponentID() == "MS" ? (float) buttonHeight : (float) buttonHeight * 0.5f);
}

void VantLookAndFeel::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    // The off state draws the dark green dimmed: fill (0, 40, 0), inner rim (0, 50, 0).
    const auto offFill = scaled (Colours::darkgreen, 0.4f);
    const auto offRim = scaled (Colours::darkgreen, 0.5f);
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    if (button.getButtonText().isNotEmpty())
    {
        // A 10x10 box against the right edge, centred vertically: a height of 24 puts it at y = 7.
        const Rectangle<int> box (w - 10, (h - 10) / 2, 10, 10);

        g.setColour (on ? Colour (0xff42ff00) : offFill);
        g.fillRect (box);
        g.setColour (Colours::black);
        g.drawRect (box, 1);
        g.setColour (on ? Colours::white : offRim);
        // A 1-pixel inner rim inside the black border, white when on.
        g.drawRect (box.getX() + 1, box.getY() + 1, 8, 8, 1);

        Font font (12.0f);
        font.setExtraKerningFactor (0.1f);
        g.setFont (font);

        const auto textColour = button.findColour (ToggleButton::textColourId);
        // Disabled text keeps a quarter of its alpha.
        g.setColour (button.isEnabled() ? textColour : textColour.withMultipliedAlpha (0.25f));
        // Text is right-aligned in the width left of the box, 14 pixels kept for box and gap, on
        // up to 10 lines.
        g.drawFittedText (button.getButtonText(), 0, 0, jmax (0, w - 14), h, Justification::centredRight, 10);
        return;
    }

    // Without text the whole button is an indicator lamp.
    const auto onFill = button.getName() == "ALERT" ? Colours::red : Colour (0xff42ff00);

    // Only the name "ALERT" lights red; every other lamp lights green.
    g.setColour (on ? onFill : offFill);
    g.fillAll();
    g.setColour (Colours::black);
    g.drawRect (0, 0, w, h, 1);
    g.setColour (on ? Colours::white : offRim);
    // The inner rim clamps at zero size for buttons narrower or shorter than 2 pixels.
    g.drawRect (1, 1, jmax (0, w - 2), jmax (0, h - 2), 1);
}

//==============================================================================
void VantLookAndFeel::drawAlertBox (Graphics& g, AlertWindow& alert, const Rectangle<int>& textArea, TextLayout& textLayout)
{
    g.setColour (alert.findColour (AlertWindow::outlineColourId));
    g.drawRect (alert.getLocalBounds().toFloat(), 2.0f);

    // A 1-pixel inset inside the 2-pixel outline; a width or height below 3 gives an empty area
    // instead of a negative one.
    const Rectangle<int> bounds (1, 1,
                                 alert.getWidth() < 3 ? 0 : alert.getWidth() - 2,
                                 alert.getHeight() < 3 ? 0 : alert.getHeight() - 2);
    // This clip is what trims the icon placed partly at negative coordinates, and it stays for the
    // text drawn afterwards.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (AlertWindow::backgroundColourId));
    g.fillRect (bounds);

    // A large faint icon behind the box's top-left corner, partly outside it (the clip cuts it).
    auto iconSize = jmin (bounds.getHeight() + 20, 130);

    // With extra components or more than two buttons the icon is also held to 50 pixels more than
    // the text area's height; otherwise a box 300 high gets 130.
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = jmin (iconSize, textArea.getHeight() + 50);

    // Shifted up and left by a tenth of its size: 130 gives the origin (-13, -13).
    const Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);
    auto iconSpace = 0;

    if (alert.getAlertType() != MessageBoxIconType::NoIcon)
    {
        Path icon;
        char character;
        uint32 colour;

        if (alert.getAlertType() == MessageBoxIconType::WarningIcon)
        {
            character = '!';
            colour = 0x66ff2a00;
            icon.addTriangle ((float) iconRect.getCentreX(), (float) iconRect.getY(),
                              (float) iconRect.getRight(), (float) iconRect.getBottom(),
                              (float) iconRect.getX(), (float) iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            // Info gets 'i'; any other icon type that is not a warning gets '?'.
            character = alert.getAlertType() == MessageBoxIconType::InfoIcon ? 'i' : '?';
            colour = 0x6600b0b9;
            icon.addEllipse (iconRect.toFloat());
        }

        // The character is cut out of the shape: with the even-odd rule it shows as a hole.
        GlyphArrangement glyphs;
        // A bold glyph at 0.9 of the icon size, centred in the icon's square.
        glyphs.addFittedText (Font ((float) iconSize * 0.9f, Font::bold), String::charToString ((juce_wchar) character),
                              (float) iconRect.getX(), (float) iconRect.getY(),
                              (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                              Justification::centred, 1);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (Colour (colour));
        g.fillPath (icon);
        // The text moves 80 pixels right to clear the icon; with no icon it starts at x = 1.
        iconSpace = 80;
    }

    g.setColour (alert.findColour (AlertWindow::textColourId));
    // Text begins 30 pixels down and leaves 30 at the bottom; the height clamps at zero for short
    // boxes.
    textLayout.draw (g, Rectangle<int> (iconSpace + 1, 30, bounds.getWidth(), jmax (0, bounds.getHeight() - 60)).toFloat());
}

Array<int> VantLookAndFeel::getWidthsForTextButtons (AlertWindow&, const Array<TextButton*>& buttons)
{
    // Buttons are 80 wide, or wider when their text needs it in the font drawButtonText uses.
    const Font font ((float) getAlertWindowButtonHeight() * 0.5f);
    Array<int> widths;

    for (auto* button : buttons)
    {
        // Text width rounded up plus 8 pixels each side, never below 80: a text 100.3 wide gives
        // 117.
        widths.add (jmax (80, (int) std::ceil (font.getStringWidthFloat (button->getButtonText())) + 16));

        // Only a button whose text is exactly "Cancel" is recoloured, and only when it passes
        // through this sizing call.
        if (button->getButtonText() == "Cancel")
        {
            // Light grey in both themes, so its text is the light theme's.
            button->setColour (TextButton::buttonColourId, Colour (0xffd3d3d3));
            button->setColour (TextButton::textColourOnId, Colour (0xff3f4041));
            button->setColour (TextButton::textColourOffId, Colour (0xff3f4041));
        }
    }

    return widths;
}

// Also sets the alert button font: half of 40, so 20, in getWidthsForTextButtons.
int VantLookAndFeel::getAlertWindowButtonHeight()    { return 40; }
// The face comes from the style: through getTypefaceForFont "Bold" gives the embedded Black face
// and "Regular" the Book face, outside listed regions.
Font VantLookAndFeel::getAlertWindowTitleFont()      { return Font ("<sans - serif>", "Bold", 24.0f); }
Font VantLookAndFeel::getAlertWindowMessageFont()    { return Font ("<sans - serif>", "Regular", 20.0f); }
Font VantLookAndFeel::getAlertWindowFont()           { return Font ("<sans - serif>", "Regular", 18.0f); }

//==============================================================================
void VantLookAndFeel::drawMenuBarBackground (Graphics& g, int width, int height, bool, MenuBarComponent& menuBar)
{
    // Colours come from the menu bar component's own lookup of the button ids.
    const auto base = menuBar.findColour (TextButton::buttonColourId);

    // A 1-pixel contrasting line at the top and the bottom; a bar 1 high gets only the top line,
    // and one 0 high gets none.
    g.setColour (base.contrasting (0.15f));
    g.fillRect (0, 0, width, jmin (1, height));
    g.fillRect (0, jmax (1, height - 1), width, height > 1 ? 1 : 0);

    g.setColour (base);
    // The body fills between the lines: a height of 20 covers rows 1 to 18.
    g.fillRect (0, 1, width, jmax (0, height - 2));
}

void VantLookAndFeel::drawMenuBarItem (Graphics& g, int width, int height, int, const String& itemText,
                                       bool isMouseOverItem, bool isMenuOpen, bool, MenuBarComponent& menuBar)
{
    Colour textColour;

    if (! menuBar.isEnabled())
    {
        // A disabled bar shows no highlight, and its text uses the off colour at half alpha.
        textColour = menuBar.findColour (TextButton::textColourOffId).withMultipliedAlpha (0.5f);
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        // Open or hovered items get the button-on fill and the on-text colour.
        g.fillAll (menuBar.findColour (TextButton::buttonOnColourId));
        textColour = menuBar.findColour (TextButton::textColourOnId);
    }
    else
    {
        textColour = menuBar.findColour (TextButton::textColourOffId);
    }

    g.setColour (textColour);
    // Text at 70% of the item height, on one line.
    g.setFont (Font ((float) height * 0.7f));
    g.drawFittedText (itemText, 0, 0, width, height, Justification::centred, 1);
}

//==============================================================================
void VantLookAndFeel::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int, ComboBox& box)
{
    // The outline is drawn even when disabled; the arrow only when enabled.
    g.setColour (box.findColour (ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    if (! box.isEnabled())
        return;

    // The arrow is 45% by 35% of the height, 6 pixels from the right: a 100x20 box gives a 9x7
    // arrow at x = 85, y = 6.
    const auto arrowW = (int) ((float) height * 0.45f);
    const auto arrowH = (int) ((float) height * 0.35f);

    Path arrow;
    // A unit downward triangle, stretched into the arrow's rectangle without keeping its
    // proportions.
    arrow.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    arrow.scaleToFit ((float) (width - arrowW - 6), (float) ((height - arrowH) / 2),
                      (float) height * 0.45f, (float) height * 0.35f, false);

    g.setColour (box.findColour (ComboBox::arrowColourId));
    g.fillPath (arrow);
}

Font VantLookAndFeel::getComboBoxFont (ComboBox& box)
{
    // Nearly the full box height: a 20-pixel box uses 19.8.
    return Font (CompanionTypefaces::avenirFamily, (float) box.getHeight() * 0.99f, Font::plain);
}

Label* VantLookAndFeel::createComboBoxTextBox (ComboBox& box)
{
    // The base class label, only recentred.
    auto* label = LookAndFeel_V4::createComboBoxTextBox (box);
    label->setJustificationType (Justification::centred);
    return label;
}

void VantLookAndFeel::positionComboBoxText (ComboBox& box, Label& label)
{
    // The label leaves the box's height free at the right for the arrow, less 3 pixels: a 100x20
    // box gives a label 83 wide and 18 high at (1, 1).
    label.setBounds (1, 1, box.getWidth() - box.getHeight() + 3, box.getHeight() - 2);
    // The font is set on each layout, so it follows the box's current height.
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void VantLookAndFeel::drawLabel (Graphics& g, Label& label)
{
    // While editing, only the background, 5% darker, and the outline are drawn; the editor shows
    // the text.
    if (label.isBeingEdited())
    {
        g.fillAll (label.findColour (Label::backgroundColourId).darker (0.05f));
        g.setColour (label.findColour (Label::outlineColourId));
        g.drawRect (label.getLocalBounds(), 1);
        return;
    }

    g.fillAll (label.findColour (Label::backgroundColourId));

    const auto font = getLabelFont (label);
    // Only the left border is read, and it is used on both sides.
    const auto border = label.getBorderSize().getLeft();
    const Rectangle<int> textArea (border, 0, label.getWidth() - 2 * border, label.getHeight());

    g.setColour (label.findColour (Label::textColourId));
    g.setFont (font);
    // Allowed lines are the label height over the font height, at least 1: a label 40 high with a
    // 16 font gets 2.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      jmax (1, (int) ((float) label.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

Font VantLookAndFeel::getLabelFont (Label& label)
{
    // Labels with id "info" scale with their height, so a 24-pixel label gets 18; every other
    // label gets 16 whatever its size. Family and style stay the label's own.
    const auto height = label.getComponentID() == "info" ? (float) label.getHeight() * 0.75f : 16.0f;
    return label.getFont().withHeight (height);
}

//==============================================================================
void VantLookAndFeel::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float minSliderPos, float maxSliderPos,
                                        const Slider::SliderStyle style, Slider& slider)
{
    // Only vertical linear sliders are drawn; any other linear style paints nothing here.
    if (style != Slider::LinearVertical)
        return;

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void VantLookAndFeel::drawLinearSliderBackground (Graphics& g, int x, int y, int width, int height,
                                                  float, float, float, const Slider::SliderStyle, Slider&)
{
    if (width <= 0 || height <= 0)
        return;

    g.setColour (Colour (0xffd3d3d3));
    // A 5-pixel rounded track centred on the middle column, full height, the same light grey in
    // both themes.
    g.fillRoundedRectangle ((float) (x + width / 2) - 2.5f, (float) y, 5.0f, (float) height, 2.5f);
}

void VantLookAndFeel::drawLinearSliderThumb (Graphics& g, int x, int, int width, int height,
                                             float sliderPos, float, float, const Slider::SliderStyle, Slider& slider)
{
    if (width <= 0 || height <= 0)
        return;

    // The diameter comes from half the slider's width: below 12 that minus 2, else 10, then times
    // 0.9; width 16 gives 5.4, width 30 gives 9.
    const auto f = (int) ((float) slider.getWidth() * 0.5f);
    const auto diameter = 0.9f * (float) (f < 12 ? f - 2 : 10);

    // Sliders narrower than 6 pixels get no thumb.
    if (diameter <= 0.0f)
        return;

    const Rectangle<float> thumb ((float) (x + width / 2) - diameter / 2.0f, sliderPos - diameter / 2.0f, diameter, diameter);
    // The value is divided by 100 and clamped, whatever the slider's range: 50 gives level 0.5,
    // and 150 gives 1.
    const auto level = (float) jlimit (0.0, 1.0, slider.getValue() / 100.0);

    // A slider may carry its thumb colour as hexadecimal ARGB text in its component id.
    auto fill = Colour ((uint32) slider.getComponentID().getHexValue32());

    // An id whose value has zero alpha, such as six-digit "ff0000", falls back to the grey of the
    // level.
    if (fill.getAlpha() == 0)
        fill = greyOfLevel (level);

    g.setColour (fill);
    g.fillEllipse (thumb);
    g.setColour (Colour (0xff808080).withAlpha (level));
    // The rim's alpha follows the level, so at level 0 it vanishes.
    g.drawEllipse (thumb, 1.5f);
}

void VantLookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, Slider& slider)
{
    // One pixel inside the smaller half-side: a 40x30 area gives radius 14.
    const auto radius = jmin ((float) width / 2.0f, (float) height / 2.0f) - 1.0f;

    if (radius <= 0.0f)
        return;

    const auto centreX = (float) x + (float) width / 2.0f;
    const auto centreY = (float) y + (float) height / 2.0f;
    const Rectangle<float> knob (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f);
    const auto fill = slider.findColour (Slider::rotarySliderFillColourId);

    // Knob body: the fill colour much darker and slightly desaturated.
    g.setColour (fill.darker (1.8f).withMultipliedSaturation (0.85f));
    g.fillEllipse (knob);

    Path track;
    // Inner proportion 0.79 makes rings: a white track over the full range, then the value arc in
    // the fill colour on top.
    track.addPieSegment (knob.reduced (0.25f), rotaryStartAngle, rotaryEndAngle, 0.79f);
    g.setColour (Colours::white);
    g.fillPath (track);

    // A range that starts below zero is two-sided: its arc grows from 12 o'clock either way.
    Path arc;
    // sliderPos is the value's 0-1 proportion of the range.
    const auto span = rotaryEndAngle - rotaryStartAngle;

    // The two-sided arc ignores the start angle and runs from 0 to span times (pos - 0.5): pos
    // 0.75 over a span of 3π/2 ends at +3π/8, and pos 0.25 at -3π/8.
    if (slider.getMinimum() < 0.0)
        arc.addPieSegment (knob, 0.0f, span * (sliderPos - 0.5f), 0.79f);
    else
        arc.addPieSegment (knob, rotaryStartAngle, rotaryStartAngle + sliderPos * span, 0.79f);

    // Full alpha, whatever the colour's own.
    g.setColour (fill.withAlpha (1.0f));
    g.fillPath (arc);
}

Label* VantLookAndFeel::createSliderTextBox (Slider& slider)
{
    // Sliders get the V2 text box, not the V4 one.
    return LookAndFeel_V2::createSliderTextBox (slider);
}

Slider::SliderLayout VantLookAndFeel::getSliderLayout (Slider& slider)
{
    auto layout = LookAndFeel_V2::getSliderLayout (slider);
    auto& box = layout.textBoxBounds;
    // Every slider except "TrimSlider" moves its box 8 pixels left.
    const auto shift = slider.getComponentID() == "TrimSlider" ? 0 : 8;

    // The box is forced 44 wide, centred on the base box, and 2 taller: base x 10 and width 60
    // give x = 18 minus the shift.
    box = { box.getX() + (box.getWidth() - 44) / 2 - shift, box.getY(), 44, box.getHeight() + 2 };

    if (slider.isRotary())
    {
        // The value box sits inside the knob, centred.
        const auto w = slider.getWidth();
        const auto h = slider.getHeight();
        // A rotary box is 29.5% of the height, inset 15% of the width on each side and centred
        // vertically: 80x80 gives (12, 29, 56, 23).
        const auto boxHeight = (int) (0.295f * (float) h);
        const auto inset = (int) (0.15f * (float) w);

        // The knob takes the whole component, with the box overlapping it.
        layout.sliderBounds = slider.getLocalBounds();
        box = { inset, h / 2 - boxHeight / 2, jmax (0, w - 2 * inset), jmax (0, boxHeight) };
    }
    else
    {
        // Non-rotary boxes move up 3 pixels.
        box.translate (0, -3);
    }

    return layout;
}

//==============================================================================
Rectangle<int> VantLookAndFeel::getTooltipBounds (const String& tipText, Point<int> screenPos, Rectangle<int> parentArea)
{
    // The colour does not change the size; measuring uses the same layout drawTooltip draws.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    // The tip is the text's size plus 14 by 6, truncated to whole pixels.
    const auto w = (int) layout.getWidth() + 14;
    const auto h = (int) layout.getHeight() + 6;

    // The tip goes to the side away from the parent's centre: right of centre puts it 12 pixels
    // left of the pointer, else 24 right; below centre puts it 6 above, else 6 below; then it is
    // pushed inside parentArea.
    return Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24,
                           screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6,
                           w, h)
        .constrainedWithin (parentArea);
}

void VantLookAndFeel::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    g.fillAll (findColour (TooltipWindow::backgroundColourId));
    // Text inset 4 pixels at each side, full height.
    layoutTooltipText (text, findColour (TooltipWindow::textColourId))
        .draw (g, Rectangle<int> (4, 0, jmax (0, width - 8), jmax (0, height)).toFloat());
}

//==============================================================================
void VantLookAndFeel::drawCallOutBoxBackground (CallOutBox& box, Graphics& g, const Path& path, Image& cachedImage)
{
    const auto dark = isDarkMode();
    // Read from the theme flag at paint time; the values are the table's page colours, 0xff282828
    // dark and white light.
    const auto fill = dark ? Colour (0xff282828) : Colours::white;

    // Without a compositor the transparent pixels of a window show black. A box of its own on
    // such a desktop fills its whole rectangle with the page colour it stands on instead, and its
    // shape, with no shadow, is told by its outline.
    if (box.isOnDesktop() && ! Desktop::canUseSemiTransparentWindows())
    {
        g.fillAll (fill);
        g.setColour (dark ? Colour (0x7fcccccc) : Colour (0xffaaaaaa));
        g.strokePath (path, PathStrokeType (1.0f));
        return;
    }

    // The shadow is costly to blur, so it is drawn once per box and kept by the box.
    if (cachedImage.isNull() && ! box.getBounds().isEmpty())
    {
        // Made only once the box has a size, so a box not yet laid out leaves the image null and a
        // later paint retries; the image starts cleared to transparent.
        cachedImage = Image (Image::ARGB, box.getWidth(), box.getHeight(), true);
        Graphics shadowGraphics (cachedImage);
        // A black shadow at about a quarter alpha with radius 40 and no offset, following the
        // box's path.
        DropShadow (Colours::black.withAlpha ((uint8) 0x3f), 40, {}).drawForPath (shadowGraphics, path);
    }

    if (cachedImage.isValid())
        g.drawImageAt (cachedImage, 0, 0);

    g.setColour (fill);
    g.fillPath (path);

    // Only the dark theme gets an outline; the light theme relies on the shadow alone.
    if (dark)
    {
        g.setColour (Colour (0x7fcccccc));
        g.strokePath (path, PathStrokeType (1.0f));
    }
}

int VantLookAndFeel::getCallOutBoxBorderSize (const CallOutBox&)
{
    return 10;
}

//==============================================================================
void VantLookAndFeel::drawScrollbar (Graphics& g, ScrollBar& scrollbar, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // The background is drawn even when the thumb is not.
    g.fillAll (scrollbar.findColour (ScrollBar::backgroundColourId));

    // The thumb is inset 1 pixel on each side inside the track; a thumb 2 pixels or less across
    // either way is skipped.
    const auto thumb = isScrollbarVertical
                           ? Rectangle<int> (x + 1, thumbStartPosition + 1, width - 2, thumbSize - 2)
                           : Rectangle<int> (thumbStartPosition + 1, y + 1, thumbSize - 2, height - 2);

    if (thumb.getWidth() <= 0 || thumb.getHeight() <= 0)
        return;

    g.setColour (scrollbar.findColour (ScrollBar::thumbColourId));
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

//==============================================================================
void VantLookAndFeel::drawProgressBar (Graphics& g, ProgressBar& bar, int width, int height,
                                       double progress, const String& textToShow)
{
    if (width <= 0 || height <= 0)
        return;

    const auto background = bar.findColour (ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (ProgressBar::foregroundColourId);
    // shimmerPosition belongs to the look and feel, so every bar drawn with it advances the same
    // sweep, and several bars speed it up.
    const auto s = shimmerPosition;

    // A highlight sweeps across the background while the shimmer position is inside the bar.
    if (s > 0.0f && s < 1.0f)
    {
        // Gradient stops are proportions of the width: s = 0.5 gives background at 0.4, brighter
        // at 0.5 and background again at 0.6.
        ColourGradient gradient (background, 0.0f, 0.0f, background, (float) width, 0.0f, false);

        // Near the ends the outer stops are left out rather than placed outside 0-1.
        if (s > 0.1f)
            gradient.addColour (s - 0.1, background);

        gradient.addColour (s, background.brighter (0.65f));

        if (s < 0.9f)
            gradient.addColour (s + 0.1, background);

        g.setGradientFill (gradient);
    }
    else
    {
        g.setColour (background);
    }

    shimmerPosition += 0.035f;

    // From -0.5 to 1.5 in steps of 0.035 is about 57 paints per cycle, roughly half of them
    // without shimmer.
    if (shimmerPosition >= 1.5f)
        shimmerPosition = -0.5f;

    g.fillRect (0, 0, width, height);

    // Stripes move with the millisecond counter, not with the count of paints.
    const auto now = Time::getMillisecondCounter();

    if (progress >= 0.0 && progress <= 1.0)
    {
        Graphics::ScopedSaveState state (g);
        // Progress 0.4 on a bar 200 wide fills 80 pixels.
        const Rectangle<float> filled (0.0f, 0.0f, (float) (progress * width), (float) height);

        g.reduceClipRegion (0, 0, width, height);
        g.setColour (foreground);
        g.fillRect (filled);

        Path filledArea;
        filledArea.addRectangle (filled);
        // The stripes are clipped to the filled part.
        g.reduceClipRegion (filledArea);

        // The stripe period is 1.5 times the height; the stripes shift one pixel per 16 ms and
        // wrap after one period.
        const auto period = (int) (1.5f * (float) height);

        if (period > 0)
        {
            Path stripes;
            const auto half = (float) period / 2.0f;

            // Starting at minus the phase lets the first stripe cover x = 0; the loop runs one
            // period past the end.
            for (auto x = -(int) ((now / 16) % (uint32) period); x < width + period; x += period)
                stripes.addQuadrilateral ((float) x, 0.0f, (float) x + half, 0.0f,
                                          (float) x, (float) height, (float) x - half, (float) height);

            // Stripes are the foreground at 80% brightness.
            g.setColour (scaled (foreground, 0.8f));
            g.fillPath (stripes);
        }
    }
    else
    {
        // Unknown progress: moving stripes, seen only inside a rounded bar of the foreground colour.
        const auto period = 2 * height;
        const auto h = (float) height;
        Path stripes;

        // Unknown progress uses a period of twice the height and shifts one pixel per 15 ms.
        for (auto x = -(int) ((now / 15) % (uint32) period); x < width + period; x += period)
            stripes.addQuadrilateral ((float) x, 0.0f, (float) x + h, 0.0f, (float) x, h, (float) x - h, h);

        // The rounded bar is drawn into a new image on every paint, to serve as the stripes' fill.
        Image shape (Image::ARGB, width, height, true);
        {
            Graphics shapeGraphics (shape);
            shapeGraphics.setColour (foreground);
            shapeGraphics.fillRoundedRectangle (0.0f, 0.0f, (float) width, h, h / 2.0f);
        }

        // The image has the bar's size, so one tile from the origin covers it.
        FillType tiled (shape, {});
        // The stripes are drawn at 85% opacity.
        tiled.setOpacity (0.85f);
        g.setFillType (tiled);
        g.fillPath (stripes);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (Colours::white);
        // White in both themes at 85% of the bar height; through getTypefaceForFont the style
        // "Medium" gives the embedded Medium face outside listed regions.
        g.setFont (Font (Font::getDefaultSansSerifFontName(), "Medium", (float) height * 0.85f));
        g.drawText (textToShow, 0, 0, width, height, Justification::centred, false);
    }
}
