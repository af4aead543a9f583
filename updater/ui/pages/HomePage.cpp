/*
 * Page 0: the logo is parsed from embedded SVG data and fitted into a fixed area, and only the
 * arrow is shown. paint draws a white page, a thin gold bar and three title words, and the arrow
 * shows page 1.
 */
#include "ui/pages/HomePage.h"

#include "ui/UpdaterStyle.h"
#include "ui/pages/PageManager.h"

#include "UpdaterData.h"

HomePage::HomePage()
    : Page ({}, 0),
      logo (juce::Drawable::createFromImageData (UpdaterData::VantLogo_svg, (size_t) UpdaterData::VantLogo_svgSize))
{
    if (logo != nullptr)
        addAndMakeVisible (*logo);
    showButton (nextButton);
}

void HomePage::resized()
{
    // On an 800 x 600 page this is x 88, y 222, 232 wide and 156 high.
    const auto area = relativeBounds (*this, 0.11f, 0.37f, 0.29f, 0.26f);
    // Before the page has a size the area is empty, and fitting is skipped until a later resize.
    if (logo != nullptr && ! area.isEmpty())
        logo->setTransformToFit (area, juce::RectanglePlacement::centred);

    Page::resized();
}

void HomePage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffffffff));
    g.setColour (goldColour);
    // A bar 0.004 of the width, standing between the logo and the words.
    g.fillRect (relativeBounds (*this, 0.435f, 0.15f, 0.004f, 0.6f));

    drawPageText (g, "FIRMWARE", relativeBounds (*this, 0.46f, 0.25f, 0.28f, 0.065f), "Medium", 1.5f,
                  juce::Justification::left, 1);
    drawPageText (g, "EASY", relativeBounds (*this, 0.46f, 0.35f, 0.28f, 0.14f), "Black", 1.5f,
                  juce::Justification::left, 1);
    drawPageText (g, "UPDATE", relativeBounds (*this, 0.46f, 0.51f, 0.41f, 0.14f), "Black", 1.5f,
                  juce::Justification::left, 1);
}

void HomePage::buttonClicked (juce::Button* button)
{
    if (button == &nextButton)
        PageManager::getInstance()->showPage (1);
}
