/*
 * Page 7 for radio products: the title always says complete, and the version shown is the radio
 * manager's expected one. Any button click stops the radio side and goes back to the chooser.
 */
#include "ui/pages/UpdateCompleteRadioProductPage.h"

#include "engine/RadioDeviceManager.h"
#include "ui/pages/PageManager.h"
#include "ui/pages/RadioSide.h"

void UpdateCompleteRadioProductPage::buttonClicked (juce::Button*)
{
    stopRadioSide();
    PageManager::getInstance()->showPage (1);
}

void UpdateCompleteRadioProductPage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);
    drawPageText (g, "Firmware update is now complete", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);
    // The expected version is shown, not the installed one.
    drawPageText (g, "Your " + PageManager::getInstance()->getProductName() + " is running the firmware version "
                         + radioVersionToString (RadioDeviceManager::getInstance()->getExpectedVersion()),
                  relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
