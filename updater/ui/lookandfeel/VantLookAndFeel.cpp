/*
 * Draws the updater's widgets in a flat style on top of the V4 look. The constructor sets a few
 * colours. getTypefaceForFont sends default and Avenir fonts to the embedded typefaces. Each draw
 * override paints its widget part in full without calling the base class. Title-bar buttons are
 * made as VantDocumentWindowButton objects with unit-square shapes and are laid out in a row along
 * the bar.
 */
#include "ui/lookandfeel/VantLookAndFeel.h"

#include "ui/EmbeddedTypefaces.h"
#include "ui/UpdaterStyle.h"
#include "ui/lookandfeel/VantDocumentWindowButton.h"

#include <cmath>

VantLookAndFeel::VantLookAndFeel()
{
    // The colours with zero alpha make label backgrounds and slider text boxes and outlines
    // transparent.
    setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00ffffff));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00ffffff));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff475054));
    setColour (juce::DrawableButton::textColourId, goldColour);

    setDefaultSansSerifTypefaceName ("Avenir");
}

juce::Typeface::Ptr VantLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A font made without a name, such as juce::Font (12.0f), carries the default sans-serif
    // placeholder name and is renamed Avenir here; any other name passes through unchanged.
    auto name = font.getTypefaceName();
    if (name == juce::Font::getDefaultSansSerifFontName() || name == "Avenir")
        name = "Avenir";

    // Only the name changes, and on a copy, so the lookup receives the requested style and height.
    auto named = font; // style and height stay
    named.setTypefaceName (name);
    return getEmbeddedTypeface (named);
}

//==============================================================================
void VantLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool isMouseOverButton,
                                            bool isButtonDown)
{
    auto area = button.getLocalBounds();
    auto colour = backgroundColour;

    // The alpha is replaced, not multiplied: a disabled transparent button still shows.
    if (! button.isEnabled())
        colour = colour.withAlpha (0.5f);

    // A button joined to a neighbour on any side loses 2 pixels on every edge, and one joined on
    // the right gets those 2 back on that edge. For example, a 100 by 30 button joined on the
    // right fills x 2 to 100 and y 2 to 28.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop()
        || button.isConnectedOnBottom())
    {
        area = area.reduced (2);
        if (button.isConnectedOnRight())
            area.setRight (area.getRight() + 2);
    }

    // Pressing takes precedence over hovering. A hovered transparent button gets a faint white
    // wash, because brightening a colour with zero alpha would still show nothing.
    if (isButtonDown)
        colour = colour.darker (0.4f);
    else if (isMouseOverButton)
        colour = colour.getAlpha() == 0 ? juce::Colours::white.withAlpha (0.1f) : colour.brighter (0.1f);

    g.setColour (colour);
    g.fillRect (area);
}

void VantLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // There are two styles. With text, a filled square indicator sits on the left and the text is
    // right-aligned. Without text, a circle or a cross is drawn in a small square on the property
    // background.
    const auto height = button.getHeight();

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (juce::Font (12.0f).withExtraKerningFactor (0.1f));

        // The indicator is a square of 60% of the height, inset equally from the left and the top:
        // at height 30 it is 18 pixels wide, at (6, 6).
        const float side = 0.6f * (float) height;
        const float at = ((float) height - side) / 2.0f;
        const juce::Rectangle<float> box (at, at, side, side);
        const bool on = button.getToggleState();

        g.setColour (on ? juce::Colour (0xff42ff00) : juce::Colours::darkgreen.darker (1.5f));
        g.fillRect (box);
        g.setColour (juce::Colours::black);
        g.drawRect (box, 1.0f);
        g.setColour (on ? juce::Colours::white : juce::Colours::darkgreen.darker (1.0f));
        g.drawRect (box.reduced (1.0f), 1.0f);

        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        // The opacity is set after the text colour, so only the text of a disabled button is
        // faded.
        if (! button.isEnabled())
            g.setOpacity (0.5f);

        // The text keeps 14 pixels clear on the right and may wrap onto as many as 10 lines.
        g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth() - 14, height,
                          juce::Justification::centredRight, 10);
        return;
    }

    g.fillAll (findColour (juce::BooleanPropertyComponent::backgroundColourId));

    // The square is at most 22 pixels, 4 pixels from the left and centred vertically, then inset
    // by 10% of the height. At height 30, (4, 4, 22, 22) becomes (7, 7, 16, 16).
    const int d = juce::jmin (height, 22);
    const auto square = juce::Rectangle<int> (4, (height - d) / 2, d, d)
                            .reduced ((int) (0.1 * height))
                            .toFloat();

    if (button.getToggleState())
    {
        const auto circle = square.reduced (1.5f);
        g.setColour (juce::Colours::lightgreen);
        g.fillEllipse (circle);
        g.setColour (juce::Colours::black);
        g.drawEllipse (circle, 1.5f);
    }
    else
    {
        const auto cross = square.reduced (3.0f);
        juce::Path p;
        p.startNewSubPath (cross.getTopLeft());
        p.lineTo (cross.getBottomRight());
        p.startNewSubPath (cross.getTopRight());
        p.lineTo (cross.getBottomLeft());
        g.setColour (juce::Colours::red.darker (0.1f));
        g.strokePath (p, juce::PathStrokeType (2.0f));
    }
}

void VantLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    // Only the text: the button draws its own picture.
    const float textH = juce::jmin (20.0f, (float) button.getHeight() - button.getImageBounds().getHeight() - 1.0f);

    // When there is no text, or the image leaves no room, nothing is drawn.
    if (button.getButtonText().isEmpty() || textH <= 0.0f)
        return;

    g.setFont (getHeavyFont (textH));
    // The colour follows the toggle state, and a disabled button keeps 40% of that colour's alpha.
    auto colour = button.findColour (button.getToggleState() ? juce::DrawableButton::textColourOnId
                                                             : juce::DrawableButton::textColourId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.4f);

    g.setColour (colour);
    const int h = (int) textH;
    g.drawFittedText (button.getButtonText(), 0, button.getHeight() - h - 1, button.getWidth(), h,
                      juce::Justification::centredBottom, 1);
}

//==============================================================================
void VantLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    g.fillAll (background);
    g.setColour (background.brighter (0.4f));
    g.drawRect (0, 0, width, height, 1);
}

void VantLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A separator is two one-pixel lines just above the middle of the row, dark then light,
        // inset 5 pixels at each side.
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    // The item is drawn one pixel inside its area, and the highlight fill is inset 2 more pixels
    // at the sides.
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r.reduced (2, 0));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // This is set after the colour is chosen, so it fades the tick, the arrow, the text and the
    // shortcut of an inactive item alike.
    if (! isActive)
        g.setOpacity (0.3f);

    // The font is capped at 85% of the row height: a 21-pixel row gives a font of at most 17.85.
    auto font = getPopupMenuFont();
    if (font.getHeight() > 0.85f * (float) area.getHeight())
        font.setHeight (0.85f * (float) area.getHeight());
    g.setFont (font);

    // A square as wide as the row is high is always taken from the left, inset 6 pixels, even when
    // no icon or tick is drawn in it, so the text position does not depend on either.
    const auto iconArea = r.removeFromLeft (r.getHeight()).reduced (6).toFloat();

    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    else if (isTicked)
        g.fillEllipse (iconArea);

    if (hasSubMenu)
    {
        // The arrow is sized from the menu font before the cap is applied, and its width is taken
        // from the right of the text area.
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto cy = (float) r.getCentreY();

        juce::Path p;
        p.addTriangle (x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + arrowH * 0.6f, cy);
        g.fillPath (p);
    }

    // The shortcut is drawn in the same area as the text, right-aligned, at 75% of the font height
    // and slightly narrowed.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 1.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void VantLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                 int& idealHeight)
{
    if (! isSeparator)
        idealHeight = 21;

    // The width is the text's width in the menu font, rounded up, plus 40 pixels. A separator
    // keeps the height the caller passed in.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 40;
}

int VantLookAndFeel::getDefaultMenuBarHeight()
{
    return 15;
}

//==============================================================================
void VantLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // The arrow area scales with the height. At height 24 it is 8 wide and 4 high, 10 pixels from
    // the top, and 13 pixels in from the right edge when the box is wider than 34.
    const int w = height / 2 - 4;
    const int h = height / 3 - 4;
    const int margin = width > 34 ? 5 : 3;
    const juce::Rectangle<float> arrowArea ((float) (width - w - margin), (float) ((height - h) / 2), (float) w,
                                            (float) h);

    juce::Path arrow;
    arrow.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    // Passing false lets the unit triangle stretch to the area's shape instead of keeping its
    // proportions.
    g.fillPath (arrow, arrow.getTransformToScaleToFit (arrowArea, false));
}

//==============================================================================
void VantLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its editor shows the text, so only the background and the
    // outline are drawn here.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.8f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // The line limit is as many lines as the font height fits into the text area, with at
        // least one: a 40-pixel area with an 18-pixel font allows 2.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())), 1.0f);

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Font VantLookAndFeel::getLabelFont (juce::Label&)
{
    // drawLabel draws every label in this face and size, whatever font is set on the label.
    return juce::Font ("Avenir", "Book", 18.0f);
}

int VantLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

//==============================================================================
namespace
{
juce::Path segments (std::initializer_list<juce::Line<float>> lines)
{
    juce::Path p;
    for (const auto& line : lines)
        p.addLineSegment (line, 0.15f);
    return p;
}
}

juce::Button* VantLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        const auto cross = segments ({ { 0.0f, 0.0f, 1.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 1.0f } });
        return new VantDocumentWindowButton ("close", goldColour, cross, cross);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        const auto bar = segments ({ { 0.0f, 0.5f, 1.0f, 0.5f } });
        return new VantDocumentWindowButton ("minimise", juce::Colour (0xffaa8811), bar, bar);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        // The maximise button shows a plus. While toggled, it shows an open corner with a square
        // overlapping it, stroked 30 units wide on a 100-unit grid.
        const auto plus = segments ({ { 0.5f, 0.0f, 0.5f, 1.0f }, { 0.0f, 0.5f, 1.0f, 0.5f } });

        juce::Path fullScreen;
        fullScreen.startNewSubPath (45.0f, 100.0f);
        fullScreen.lineTo (0.0f, 100.0f);
        fullScreen.lineTo (0.0f, 0.0f);
        fullScreen.lineTo (100.0f, 0.0f);
        fullScreen.lineTo (100.0f, 45.0f);
        fullScreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        juce::PathStrokeType (30.0f).createStrokedPath (fullScreen, fullScreen);

        return new VantDocumentWindowButton ("maximise", juce::Colour (0xff0a830a), plus, fullScreen);
    }

    return nullptr;
}

void VantLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                     int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                     juce::Button* maximiseButton, juce::Button* closeButton,
                                                     bool positionTitleBarButtonsOnLeft)
{
    // Each button is 1.2 title-bar heights wide and one pixel shorter than the bar: at height 26
    // that is 31 pixels.
    const int buttonW = (int) (titleBarH * 1.2);
    int x = positionTitleBarButtonsOnLeft ? titleBarX : titleBarX + titleBarW - buttonW;
    const int step = positionTitleBarButtonsOnLeft ? buttonW : -buttonW;

    const auto place = [&] (juce::Button* b)
    {
        if (b == nullptr)
            return;
        b->setBounds (x, titleBarY, buttonW, titleBarH - 1);
        x += step;
    };

    // The close button is outermost. On the right, the order inward is close, maximise, minimise;
    // on the left, it is close, minimise, maximise. A null button takes no slot.
    place (closeButton);
    if (positionTitleBarButtonsOnLeft)
    {
        place (minimiseButton);
        place (maximiseButton);
    }
    else
    {
        place (maximiseButton);
        place (minimiseButton);
    }
}

void VantLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (13.0f), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    // Lines are balanced within a width of 400, and the layout is drawn centred in the tooltip's
    // whole area.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    layout.draw (g, { (float) width, (float) height });
}
