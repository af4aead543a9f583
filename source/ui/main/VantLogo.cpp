/*
 * Builds the logo drawable from embedded SVG data and recolours it for dark mode.
 */
#include "ui/main/VantLogo.h"

#include "CompanionData.h"
#include "ui/lookandfeel/ThemeColours.h"

std::unique_ptr<juce::Drawable> createVantLogo()
{
    auto logo = juce::Drawable::createFromImageData (CompanionData::VantLogo_svg, CompanionData::VantLogo_svgSize);
    jassert (logo != nullptr);

    // A logo that failed to parse is handed back null, with nothing recoloured.
    if (logo != nullptr && isDarkMode())
        logo->replaceColour (juce::Colour (0xff231f20), juce::Colour (0xffbfbfbf));

    return logo;
}
