/*
 * Maps a font's family and style to a typeface built from font data compiled into the program.
 * Each family has a table of styles, and findFace picks the first entry whose style matches
 * exactly. A family or style with no entry falls back to the framework's default typeface for the
 * font.
 */
#include "ui/EmbeddedTypefaces.h"

#include "UpdaterData.h"

namespace
{
// One style's compiled font: its bytes and their count.
struct EmbeddedFace
{
    const char* style;
    const char* data;
    int size;
};

// "<Regular>" is the framework's placeholder for the default style. The Avenir faces are Lato's.
const EmbeddedFace avenirFaces[] = {
    { "Book", UpdaterData::LatoRegular_ttf, UpdaterData::LatoRegular_ttfSize },
    { "<Regular>", UpdaterData::LatoRegular_ttf, UpdaterData::LatoRegular_ttfSize },
    { "Heavy", UpdaterData::LatoHeavy_ttf, UpdaterData::LatoHeavy_ttfSize },
    { "Light", UpdaterData::LatoLight_ttf, UpdaterData::LatoLight_ttfSize },
    { "Medium", UpdaterData::LatoMedium_ttf, UpdaterData::LatoMedium_ttfSize },
    { "Black", UpdaterData::LatoBlack_ttf, UpdaterData::LatoBlack_ttfSize },
};

const EmbeddedFace robotoFaces[] = {
    { "Regular", UpdaterData::RobotoRegular_ttf, UpdaterData::RobotoRegular_ttfSize },
    { "<Regular>", UpdaterData::RobotoRegular_ttf, UpdaterData::RobotoRegular_ttfSize },
    { "Medium", UpdaterData::RobotoMedium_ttf, UpdaterData::RobotoMedium_ttfSize },
    { "Bold", UpdaterData::RobotoBold_ttf, UpdaterData::RobotoBold_ttfSize },
    { "Condensed", UpdaterData::RobotoCondensedBold_ttf, UpdaterData::RobotoCondensedBold_ttfSize },
};

// The array length is a template parameter, so one search serves both tables of different sizes.
template <size_t count>
juce::Typeface::Ptr findFace (const EmbeddedFace (&faces)[count], const juce::String& style)
{
    for (const auto& face : faces)
        if (style == face.style)
            return juce::Typeface::createSystemTypefaceFor (face.data, static_cast<size_t> (face.size));

    // Null makes the caller go on to the next family check and then the default.
    return nullptr;
}
}

juce::Typeface::Ptr getEmbeddedTypeface (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    const auto style = font.getTypefaceStyle();

    // Names and styles are compared exactly, so an "Avenir" font in style "Bold" finds no entry
    // and gets the platform's typeface.
    if (name == "Avenir")
        if (auto face = findFace (avenirFaces, style))
            return face;

    if (name == "Roboto")
        if (auto face = findFace (robotoFaces, style))
            return face;

    return juce::Font::getDefaultTypefaceForFont (font);
}
