/*
 * Draws page 12: the standard header, the up-to-date title and two lines that give the image
 * version as both the running and the latest one.
 */
#include "ui/pages/FirmwareIsUpToDatePage.h"

#include "ui/pages/PageManager.h"

void FirmwareIsUpToDatePage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);
    drawPageText (g, "Your firmware is up to date", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);

    // Reached only when the device runs exactly this version.
    const auto version = versionToString (imageVersion());
    drawPageText (g, "Your " + PageManager::getInstance()->getProductName() + " is running firmware version " + version
                         + "\r\n" + version + " is the latest version.",
                  relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
