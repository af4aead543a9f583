/*
 * The shared base of the pages: one file-wide text observer, the home and arrow button pictures
 * with a darker pressed state, the standard button layout, and text drawing that reports every
 * string it draws. Free functions give rectangles relative to the page size, place product
 * pictures, and format, compare and pack firmware versions.
 */
#include "ui/pages/Page.h"

#include "ui/UpdaterStyle.h"
#include "ui/pages/PageManager.h"

#include "UpdaterData.h"

namespace
{
// One observer for all pages; setting it replaces the last one, and null means no reports.
Page::TextObserver* textObserver = nullptr;

std::unique_ptr<juce::Drawable> parseButtonPicture (const char* svg, int size)
{
    return juce::Drawable::createFromImageData (svg, (size_t) size);
}

/** Normal and mouse-over picture as drawn, pressed picture with the gold darkened. */
void setButtonPictures (juce::DrawableButton& button, const char* svg, int size)
{
    auto normal = parseButtonPicture (svg, size);
    // Parsed twice so the pressed picture can be recoloured without touching the normal one.
    auto pressed = parseButtonPicture (svg, size);

    if (pressed != nullptr)
        pressed->replaceColour (goldColour, goldColour.darker (0.4f));

    // JUCE's setImages keeps its own copies, so both parsed pictures may go out of scope. Normal
    // also serves as the mouse-over picture.
    button.setImages (normal.get(), normal.get(), pressed.get());
}
}

Page::Page (const juce::String&, int number) : pageNumber (number)
{
    setOpaque (false);
    setButtonPictures (backButton, UpdaterData::HomeButton_svg, UpdaterData::HomeButton_svgSize);
    setButtonPictures (nextButton, UpdaterData::ArrowButton_svg, UpdaterData::ArrowButton_svgSize);
}

Page::~Page() = default;

void Page::setTextObserver (TextObserver* observer)
{
    textObserver = observer;
}

void Page::resized()
{
    // Only a button a page made visible through showButton is placed. On 800 x 600 the arrow sits
    // at 360, 516 and is 80 x 60.
    if (nextButton.isVisible())
        nextButton.setBoundsRelative (0.45f, 0.86f, 0.1f, 0.1f);

    if (backButton.isVisible())
        backButton.setBoundsRelative (0.015f, 0.025f, 0.1f, 0.1f);
}

void Page::showButton (juce::Button& button)
{
    addAndMakeVisible (button);
    button.addListener (this);
}

void Page::drawPageText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                         const juce::String& style, float factor, juce::Justification justification,
                         int maxLines) const
{
    // The font height is the factor times the box height: a box 30 high with factor 1.5 gives 45.
    g.setFont (juce::Font ("Avenir", style, factor * box.getHeight()));
    // drawFittedText takes an integer rectangle; the float box is rounded outwards to contain it.
    g.drawFittedText (text, box.getSmallestIntegerContainer(), justification, maxLines);

    // Reported after drawing, with the float box rather than the rounded one.
    if (textObserver != nullptr)
        textObserver->pageTextDrawn (*this, text, box);
}

void Page::drawStandardHeader (juce::Graphics& g, bool leadingSpace) const
{
    g.fillAll (juce::Colour (0xffffffff));
    g.setColour (goldColour);

    // The name comes from the page manager, not from the constructor's argument, which the base
    // ignores.
    const auto name = PageManager::getInstance()->getProductName();
    drawPageText (g, (leadingSpace ? " " : "") + name + " Firmware Easy Update", relativeBounds (*this, 0.0f, 0.1f, 1.0f, 0.05f),
                  "Heavy", 1.5f, juce::Justification::centred, 1);
}

//==============================================================================
juce::Rectangle<float> relativeBounds (const juce::Component& page, float x, float y, float w, float h)
{
    // W and H are read on each call, so results follow the page's current size and are zero before
    // it has one.
    const auto W = (float) page.getWidth();
    const auto H = (float) page.getHeight();
    return { W * x, H * y, W * w, H * h };
}

void placeProductPicture (juce::Drawable* picture, const juce::Component& page)
{
    // An unknown or empty product name gives no picture.
    if (picture == nullptr)
        return;

    const auto vb = picture->getDrawableBounds();
    const auto pb = picture->getBoundsInParent().toFloat();
    // Guards the divisions below against an empty drawable.
    if (vb.isEmpty())
        return;

    // The scale is the share of the picture's parent bounds over its drawable bounds: 400 over 800
    // gives 0.35 x 0.5 = 0.175, placing x at 0.5 - 0.0875 = 0.4125 of the page.
    const float sw = 0.35f * pb.getWidth() / vb.getWidth();
    const float sh = 0.35f * pb.getHeight() / vb.getHeight();
    // The top is 0.45 minus 0.65 of the height, so the picture sits a little above the middle.
    const auto area = relativeBounds (page, 0.5f - sw * 0.5f, 0.45f - sh * 0.65f, sw, sh);

    if (area.getWidth() > 0 && area.getHeight() > 0)
        picture->setTransformToFit (area, juce::RectanglePlacement::centred);
}

juce::String versionToString (const FirmwareVersion& v)
{
    // Each part is in hex digits, so a part of 16 prints as 10.
    return juce::String::formatted ("%X.%X.%X", v.major, v.minor, v.patch);
}

bool equalVersions (const FirmwareVersion& a, const FirmwareVersion& b)
{
    return a == b;
}

bool firmwareMustBeInstalled (const FirmwareVersion& deviceVersion, bool foundInBootloader)
{
    // Either condition alone is enough.
    return foundInBootloader || deviceVersion.isMissing();
}

juce::uint32 packedVersion (const FirmwareVersion& v)
{
    // 1.2.3 packs to 65536 + 512 + 3 = 66051.
    return (juce::uint32) v.major * 65536u + (juce::uint32) v.minor * 256u + v.patch;
}
