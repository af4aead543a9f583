/*
 * Page 8 for radio products: any button click stops the radio thread and goes back to the chooser,
 * since the result base shows only the home button. paint reads the installed and expected
 * versions from the radio manager on every repaint and formats them with radioVersionToString.
 */
#include "ui/pages/RadioFirmwareIsUpToDatePage.h"

#include "engine/RadioDeviceManager.h"
#include "ui/pages/PageManager.h"
#include "ui/pages/RadioSide.h"

void RadioFirmwareIsUpToDatePage::buttonClicked (juce::Button*)
{
    stopRadioSide();
    PageManager::getInstance()->showPage (1);
}

void RadioFirmwareIsUpToDatePage::paint (juce::Graphics& g)
{
    // Read on each paint, so the text follows whatever the manager reports at that moment.
    const auto* radio = RadioDeviceManager::getInstance();
    drawStandardHeader (g, true);
    drawPageText (g, "Your firmware is up to date", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);
    drawPageText (g, "Your " + PageManager::getInstance()->getProductName() + " is running firmware version "
                         + radioVersionToString (radio->getInstalledVersion()) + "\r\n" + radioVersionToString (radio->getExpectedVersion())
                         + " is the latest version.",
                  relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
