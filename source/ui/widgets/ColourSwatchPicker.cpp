/*
 * A 5 x 2 grid of round colour swatches from one of the two palettes: the constructor fills the
 * swatch values, setSelectedColour picks the exact or nearest swatch, paint draws the grid with a
 * ring on the selection, and a release on a cell selects it and broadcasts a change.
 */
#include "ui/widgets/ColourSwatchPicker.h"

#include "ui/utils/ColourPalettes.h"

using namespace juce;

ColourSwatchPicker::ColourSwatchPicker (bool padPalette)
    : usesPadPalette (padPalette)
{
    for (size_t i = 0; i < swatchColours.size(); ++i)
        swatchColours[i] = paletteColour (usesPadPalette ? devicePadPalette : uiSwatchPalette, (int) i);
}

void ColourSwatchPicker::setSelectedColour (Colour colour)
{
    // An exact value wins before any distance is measured.
    if (const auto exact = std::find (swatchColours.begin(), swatchColours.end(), colour); exact != swatchColours.end())
    {
        selectedSwatch = (int) std::distance (swatchColours.begin(), exact);
        return;
    }

    auto best = 0;

    // Strict comparison keeps the lower index on a tie.
    for (int i = 1; i < (int) swatchColours.size(); ++i)
        if (colourDistance (colour, swatchColours[(size_t) i]) < colourDistance (colour, swatchColours[(size_t) best]))
            best = i;

    selectedSwatch = best;
}

Colour ColourSwatchPicker::getSelectedColour() const
{
    if (isPositiveAndBelow (selectedSwatch, (int) swatchColours.size()))
        return swatchColours[(size_t) selectedSwatch];

    // Transparent black when no swatch is selected.
    return Colour (0x00000000);
}

void ColourSwatchPicker::paint (Graphics& g)
{
    // Example: 250 x 100 gives 50 x 50 cells and a 28.75 diameter; swatch 7 sits in column 2, row
    // 1, at x = 100 + 25 - 14.375 = 110.625.
    const auto cellWidth = (float) getWidth() / (float) columns;
    const auto cellHeight = (float) getHeight() / (float) rows;
    const auto diameter = jmin (cellWidth, cellHeight) * 0.575f;

    if (diameter <= 0.0f)
        return;

    for (int i = 0; i < (int) swatchColours.size(); ++i)
    {
        const Rectangle<float> swatch ((float) (i % columns) * cellWidth + cellWidth / 2.0f - diameter / 2.0f,
                                       (float) (i / columns) * cellHeight + cellHeight / 2.0f - diameter / 2.0f,
                                       diameter, diameter);
        const auto value = swatchColours[(size_t) i];
        // A pad colour is shown as its on-screen colour; the stored value stays the console one.
        const auto shown = usesPadPalette ? nearestPaletteColour (value) : value;
        const auto selected = i == selectedSwatch;

        g.setColour (shown);
        g.fillEllipse (swatch);

        // Near-white and transparent swatches would vanish on a light page without a rim.
        if (shown.getPerceivedBrightness() > 0.95f || shown.getAlpha() == 0)
        {
            g.setColour (Colour (0xffd3d3d3));
            g.drawEllipse (selected ? swatch.reduced (1.0f) : swatch, 1.5f);
        }

        // The ring takes the current colour: the swatch's own, or the grey rim colour when a rim
        // was drawn.
        if (selected)
            g.drawEllipse (swatch.expanded (3.0f), 2.0f);
    }
}

void ColourSwatchPicker::mouseUp (const MouseEvent& event)
{
    // Integer cells leave a few pixels over: with width 252 the cell is 50, and x = 251 gives
    // column 5, which is rejected below.
    const auto cellWidth = getWidth() / columns;
    const auto cellHeight = getHeight() / rows;

    // The release may come far from the press; only one on a swatch cell chooses.
    if (cellWidth <= 0 || cellHeight <= 0 || event.x < 0 || event.y < 0)
        return;

    const auto column = event.x / cellWidth;
    const auto row = event.y / cellHeight;

    if (column >= columns || row >= rows)
        return;

    // Example: x = 130, y = 60 with 50-pixel cells gives column 2, row 1 and swatch 7.
    selectedSwatch = columns * row + column;
    repaint();
    sendChangeMessage();
}
