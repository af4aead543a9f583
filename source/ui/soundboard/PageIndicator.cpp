/*
 * Paints one dot per page, centred across the component, with the current page's dot in the
 * contrasting colour for the theme.
 */
#include "ui/soundboard/PageIndicator.h"

#include "ui/lookandfeel/ThemeColours.h"

PageIndicator::PageIndicator()
{
    setOpaque (false);
    setSize (7 * dotGap + 96, 12);
}

void PageIndicator::paint (juce::Graphics& g)
{
    const int n = pageCount, w = getWidth(), h = getHeight();
    const int d = std::max (h - 6, 0);

    if (n < 1)
        return;

    const bool dark = isDarkMode();
    const juce::Colour lit (dark ? 0xffccccccu : 0xff4c4c4cu);
    const juce::Colour unlit (dark ? 0xff4c4c4cu : 0xffccccccu);
    // Each dot takes a slot h wide plus dotGap, and x0 centres the row: with 8 pages, h 12 and gap
    // 3 the row is 117 wide, exactly the default width, so x0 is 0.
    const int x0 = w / 2 - ((n - 1) * dotGap + n * h) / 2;

    for (int i = 0; i < n; ++i)
    {
        g.setColour (i == currentPage ? lit : unlit);
        g.fillEllipse ((float) (x0 + i * (h + dotGap) + 3), 3.0f, (float) d, (float) d);
    }
}
