/*
 * Maps each Icon to its embedded SVG data and parses it into a Drawable, turning its black parts
 * into the requested colour. Each call parses the data afresh, so every caller gets its own
 * Drawable and recolouring one leaves the others untouched.
 */
#include "ui/soundboard/SoundboardIcons.h"

#include "CompanionData.h"

namespace SoundboardIcons
{
namespace
{
struct Artwork
{
    const char* data;
    int size;
};

Artwork artworkOf (Icon icon)
{
    using namespace CompanionData;

    switch (icon)
    {
        case Icon::loadSound:    return { LoadSound_svg, LoadSound_svgSize };
        case Icon::bankNext:     return { BankNext_svg, BankNext_svgSize };
        case Icon::bankPrevious: return { BankPrevious_svg, BankPrevious_svgSize };
        case Icon::saveSound:    return { SaveSound_svg, SaveSound_svgSize };
        case Icon::sendSound:    return { SendSound_svg, SendSound_svgSize };
        case Icon::clear:        return { Clear_svg, Clear_svgSize };
        case Icon::styleLatch:   return { StyleLatch_svg, StyleLatch_svgSize };
        case Icon::stylePause:   return { StylePause_svg, StylePause_svgSize };
        case Icon::styleReplay:  return { StyleReplay_svg, StyleReplay_svgSize };
        case Icon::stylePlay:    return { StylePlay_svg, StylePlay_svgSize };
    }

    // Reached only for a value outside the listed enumerators, which then gets the load-sound
    // artwork.
    return { LoadSound_svg, LoadSound_svgSize };
}
}

std::unique_ptr<juce::Drawable> create (Icon icon, juce::Colour colour)
{
    const auto artwork = artworkOf (icon);
    auto drawable = juce::Drawable::createFromImageData (artwork.data, (size_t) artwork.size);
    // If parsing fails, a debug build stops here and a release build returns null.
    jassert (drawable != nullptr);

    // Black is already the colour the artwork is drawn in, so recolouring is skipped when black is
    // asked for.
    if (drawable != nullptr && colour != juce::Colours::black)
        drawable->replaceColour (juce::Colours::black, colour);

    return drawable;
}
}
