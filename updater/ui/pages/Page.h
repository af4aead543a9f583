#pragma once

#include "engine/DeviceManagerListener.h"
#include "engine/FirmwareVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the wizard's pages: the home and arrow buttons with their standard layout, and the
    text and picture helpers every page draws with. Pages add the buttons they use themselves. */
class Page : public juce::Component,
             public juce::Button::Listener,
             public DeviceManagerListener
{
public:
    /** The product name belongs to the pages that use it; the base keeps only the number. */
    Page (const juce::String& productName, int pageNumber);
    ~Page() override;

    int getPageNumber() const { return pageNumber; }

    /** The standard button layout: the arrow at the bottom centre, home at the top left. */
    void resized() override;

    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    /** Told of every text a page draws, with its box in the page (for checking what a page says
        without reading pixels). */
    struct TextObserver
    {
        virtual ~TextObserver() = default;
        virtual void pageTextDrawn (const Page& page, const juce::String& text, juce::Rectangle<float> box) = 0;
    };

    static void setTextObserver (TextObserver* observer);

    juce::DrawableButton backButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton nextButton { {}, juce::DrawableButton::ImageFitted };

protected:
    /** Draws text in the Avenir face of that style, at factor x the box's height, fitted into the
        box (a relativeBounds rectangle). */
    void drawPageText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                       const juce::String& style, float factor, juce::Justification justification, int maxLines) const;

    /** White page and the gold title "<product> Firmware Easy Update"; leaves the colour gold. Most
        pages start the title with a space. */
    void drawStandardHeader (juce::Graphics& g, bool leadingSpace) const;

    /** Adds the button, makes it visible and listens to it. */
    void showButton (juce::Button& button);

private:
    const int pageNumber;

    JUCE_DECLARE_NON_COPYABLE (Page)
};

/** (W x, H y, W w, H h) with W and H the page's current size. */
juce::Rectangle<float> relativeBounds (const juce::Component& page, float x, float y, float w, float h);

/** Fits a product picture into the pages' standard picture area, 0.35 x 0.35 of the page centred
    horizontally. A missing picture is skipped. */
void placeProductPicture (juce::Drawable* picture, const juce::Component& page);

/** "%X.%X.%X": 1.10.2 is 1.A.2, the missing version FF.FF.FF. */
juce::String versionToString (const FirmwareVersion& version);

bool equalVersions (const FirmwareVersion& a, const FirmwareVersion& b);

/** True when the product must be given the image whatever the versions say: it was found in its
    bootloader (a restart into it, or a flash the last update left unfinished), or it gave no
    version. Such a product is never up to date. */
bool firmwareMustBeInstalled (const FirmwareVersion& deviceVersion, bool foundInBootloader);

/** The version as one number for comparing: major x 65536 + minor x 256 + patch; a missing version
    is the largest. */
juce::uint32 packedVersion (const FirmwareVersion& version);
