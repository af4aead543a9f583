/*
 * Shows the radio modules' installed and expected firmware versions under a fixed update headline.
 * Both versions are read from the radio device manager at each paint. Next goes to page 6, back
 * stops the radio side before page 1, and the modules going away leads to page 4.
 */
#include "ui/pages/VersionRadioProductPage.h"

#include "engine/RadioDeviceManager.h"
#include "ui/pages/PageManager.h"
#include "ui/pages/RadioSide.h"

VersionRadioProductPage::VersionRadioProductPage (const juce::String& productName) : Page (productName, 5)
{
    RadioDeviceManager::getInstance()->addListener (this);
    showButton (nextButton);
    showButton (backButton);
    nextButton.setEnabled (true);
}

VersionRadioProductPage::~VersionRadioProductPage()
{
    // Using getInstanceWithoutCreating keeps destruction from creating a manager; if none exists,
    // there is nothing to unregister from.
    if (auto* radio = RadioDeviceManager::getInstanceWithoutCreating())
        radio->removeListener (this);
}

void VersionRadioProductPage::connectionChanged (bool connected)
{
    if (connected)
        return;
    // Unregistering before the page change keeps later connection calls from reaching this page.
    RadioDeviceManager::getInstance()->removeListener (this);
    PageManager::getInstance()->showPage (4);
}

void VersionRadioProductPage::buttonClicked (juce::Button* button)
{
    if (button == &backButton)
    {
        // Only back stops the radio side. Next leaves it running, because the updating page starts
        // the update through the same manager.
        stopRadioSide();
        PageManager::getInstance()->showPage (1);
    }
    else if (button == &nextButton)
        PageManager::getInstance()->showPage (6);
}

void VersionRadioProductPage::paint (juce::Graphics& g)
{
    const auto name = PageManager::getInstance()->getProductName();
    const auto* radio = RadioDeviceManager::getInstance();

    drawStandardHeader (g, false);
    drawPageText (g, "Your firmware needs updating", relativeBounds (*this, 0.0f, 0.3f, 1.0f, 0.05f), "Heavy", 1.25f,
                  juce::Justification::centred, 1);
    drawPageText (g, "Your " + name + " is running firmware version " + radioVersionToString (radio->getInstalledVersion()) + "\r\n"
                         + "The current version of the firmware is " + radioVersionToString (radio->getExpectedVersion()),
                  relativeBounds (*this, 0.0f, 0.4f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
    drawPageText (g, "Do not unplug your " + name + " while the firmware is updating!",
                  relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
