/*
 * Page 4 for radio products: the constructor starts the radio manager's thread and listens to it,
 * leaving the arrow disabled until connectionChanged reports a connection. Next compares installed
 * and expected versions to pick page 8 or 5, and Home stops the radio side first. The destructor
 * uses getInstanceWithoutCreating, so tearing the page down never makes a manager.
 */
#include "ui/pages/ConnectRadioProductPage.h"

#include "engine/RadioDeviceManager.h"
#include "ui/ProductPictures.h"
#include "ui/pages/PageManager.h"
#include "ui/pages/RadioSide.h"

ConnectRadioProductPage::ConnectRadioProductPage (const juce::String& productName)
    : Page (productName, 4),
      picture (productImageForName (PageManager::getInstance()->getProductName(), true))
{
    auto* radio = RadioDeviceManager::getInstance();
    // The thread is started before the page listens, so the first connection report can arrive as
    // the stack starts.
    radio->startThread();
    radio->addListener (this);

    showButton (nextButton);
    showButton (backButton);
    nextButton.setEnabled (false);
    if (picture != nullptr)
        addAndMakeVisible (*picture);
}

ConnectRadioProductPage::~ConnectRadioProductPage()
{
    if (auto* radio = RadioDeviceManager::getInstanceWithoutCreating())
        radio->removeListener (this);
}

void ConnectRadioProductPage::connectionChanged (bool connected)
{
    // The first report comes as the stack starts: only a later connection spins the arrow.
    if (connected && notifiedOnce)
        animator.addRotation (&nextButton, 0.0f, juce::MathConstants<float>::twoPi, 0.4f);

    notifiedOnce = true;
    nextButton.setEnabled (connected);
}

void ConnectRadioProductPage::buttonClicked (juce::Button* button)
{
    auto* pages = PageManager::getInstance();
    if (button == &backButton)
    {
        // Only the way back to the chooser stops the radio thread; Next keeps it running for the
        // radio pages that follow.
        stopRadioSide();
        pages->showPage (1);
        return;
    }

    auto* radio = RadioDeviceManager::getInstance();
    // Equal versions go to the radio up-to-date page 8; any difference goes to the radio version
    // page 5.
    pages->showPage (radio->getInstalledVersion() == radio->getExpectedVersion() ? 8 : 5);
}

void ConnectRadioProductPage::resized()
{
    placeProductPicture (picture.get(), *this);
    Page::resized();
}

void ConnectRadioProductPage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);
    drawPageText (g, "Connect " + PageManager::getInstance()->getProductName() + " interface to your computer",
                  relativeBounds (*this, 0.0f, 0.68f, 1.0f, 0.045f), "Heavy", 1.5f, juce::Justification::centred, 1);
}
