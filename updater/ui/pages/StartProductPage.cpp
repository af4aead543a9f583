/*
 * Page 2: the chosen product's picture, a standard header with no leading space, and the start
 * text. Both buttons are shown: the arrow leads to the connect page 3 and home to the chooser 1.
 */
#include "ui/pages/StartProductPage.h"

#include "ui/ProductPictures.h"
#include "ui/pages/PageManager.h"

StartProductPage::StartProductPage (const juce::String& productName)
    : Page (productName, 2),
      picture (productImageForName (PageManager::getInstance()->getProductName(), false))
{
    showButton (nextButton);
    // Enabled at once; unlike the connect pages there is nothing to wait for.
    nextButton.setEnabled (true);
    showButton (backButton);
    if (picture != nullptr)
        addAndMakeVisible (*picture);
}

void StartProductPage::resized()
{
    // The picture is placed first, then the base lays out the buttons.
    placeProductPicture (picture.get(), *this);
    Page::resized();
}

void StartProductPage::paint (juce::Graphics& g)
{
    // This is the one page here whose title has no leading space.
    drawStandardHeader (g, false);
    drawPageText (g, "Start Firmware Easy Update", relativeBounds (*this, 0.0f, 0.68f, 1.0f, 0.045f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);
}

void StartProductPage::buttonClicked (juce::Button* button)
{
    // Clicks from any other source are ignored.
    if (button == &backButton)
        PageManager::getInstance()->showPage (1);
    else if (button == &nextButton)
        PageManager::getInstance()->showPage (3);
}
