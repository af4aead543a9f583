#include "ui/widgets/SegmentedControl.h"

#include "ui/lookandfeel/ThemeColours.h"

using namespace juce;

SegmentedControl::SegmentedControl (const String& componentName)
    : Component (componentName)
{
    setOpaque (false);
}

void SegmentedControl::addListener (Listener* listener)    { listeners.add (listener); }
void SegmentedControl::removeListener (Listener* listener) { listeners.remove (listener); }

int SegmentedControl::getSegmentAt (float x) const
{
    if (getWidth() <= 0 || segments.isEmpty())
        return -1;

    return (int) (x / (float) getWidth() * (float) segments.size());
}

String SegmentedControl::getTooltip()
{
    const auto index = getSegmentAt ((float) getMouseXYRelative().x);
    return index < segmentTooltips.size() ? segmentTooltips[index] : String();
}

void SegmentedControl::paint (Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto dark = isDarkMode();
    const Colour outline (dark ? 0xffdddddd : 0xffaaaaaa);
    const Colour selectedForeground (dark ? 0xff282828 : 0xffffffff);
    const auto otherForeground = outline.darker (0.4f);

    if (width <= 4.0f || height <= 5.0f)
        return;

    g.setColour (outline);
    g.drawRoundedRectangle (2.0f, 2.0f, width - 4.0f, height - 4.0f, 0.1f * height, 1.0f);

    const auto n = segments.size();

    if (n < 1)
        return;

    const auto segmentWidth = (width - 4.0f) / (float) n;
    const auto font = segmentFont (segmentWidth);

    for (int i = 0; i < n; ++i)
    {
        const auto x = 2.0f + (float) i * segmentWidth;
        Graphics::ScopedSaveState state (g);

        // Each shape overshoots into its neighbours and is cut at its own column, so only the
        // control's two outer ends show rounded corners.
        g.reduceClipRegion (Rectangle<float> (x - 1.0f, -5.5f, segmentWidth + 2.0f, height + 11.0f).getSmallestIntegerContainer());

        Path shape;

        if (i == 0)
            shape.addRoundedRectangle (x, 2.5f, segmentWidth + 8.0f, height - 5.0f, 0.1f * height);
        else if (i == n - 1)
            shape.addRoundedRectangle (x - 8.0f, 2.5f, segmentWidth + 8.0f, height - 5.0f, 0.1f * height);
        else
            shape.addRectangle (x - 8.0f, 2.5f, segmentWidth + 16.0f, height - 5.0f);

        const auto selected = i == selectedSegment;

        if (selected)
        {
            g.setColour (outline);
            g.fillPath (shape);
        }

        const auto foreground = selected ? selectedForeground : otherForeground;

        if (altHeld && segmentImages.size() == n && segmentImages[i] != nullptr)
        {
            // The icons are drawn in black; they take the segment's colour only while drawn.
            auto* image = segmentImages[i];
            image->replaceColour (Colours::black, foreground);
            image->drawWithin (g, { x + 6.0f, 8.5f, jmax (segmentWidth - 12.0f, 0.0f), jmax (height - 17.0f, 0.0f) },
                               RectanglePlacement::centred, 1.0f);
            image->replaceColour (foreground, Colours::black);
        }
        else
        {
            // The text keeps clear of the dividers, which are drawn over the segments; a glyph's
            // ink may reach a little past its advance.
            const Rectangle<float> textArea (x + textInset, 2.5f, jmax (segmentWidth - 2.0f * textInset, 0.0f), height - 5.0f);
            g.reduceClipRegion (Rectangle<float> (x + 1.0f, 0.0f, jmax (segmentWidth - 2.0f, 0.0f), height).getSmallestIntegerContainer());
            g.setColour (foreground);
            g.setFont (font);
            g.drawText (segments[i], textArea, Justification::centred, false);
        }
    }

    g.setColour (outline);

    for (int j = 1; j < n; ++j)
    {
        const auto x = 2.0f + (float) j * segmentWidth;
        g.drawLine (x, 3.0f, x, height - 3.0f, 1.0f);
    }
}

Font SegmentedControl::segmentFont (float segmentWidth) const
{
    // Six tenths of the height, or less when the widest text would not fit its segment at that:
    // every segment then takes the same smaller height.
    Font font (Font::getDefaultSansSerifFontName(), "Medium", 0.6f * (float) getHeight());
    const auto room = segmentWidth - 2.0f * textInset;
    auto widest = 0.0f;

    for (const auto& text : segments)
        widest = jmax (widest, font.getStringWidthFloat (text));

    if (widest > room && room > 0.0f)
        font.setHeight (font.getHeight() * room / widest);

    return font;
}

void SegmentedControl::mouseUp (const MouseEvent& event)
{
    if (! isEnabled())
        return;

    // The framework delivers the release to the control that saw the press, wherever the mouse
    // went since: a release outside the control chooses nothing.
    if (! getLocalBounds().toFloat().contains (event.position))
        return;

    const auto index = getSegmentAt (event.position.x);

    if (index == selectedSegment || ! isPositiveAndBelow (index, segments.size()))
        return;

    selectedSegment = index;
    listeners.call ([this, index] (Listener& l) { l.segmentChanged (this, index); });
    repaint();
}

void SegmentedControl::modifierKeysChanged (const ModifierKeys& modifiers)
{
    altHeld = modifiers.isAltDown();
    repaint();
}
