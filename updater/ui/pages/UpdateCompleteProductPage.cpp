/*
 * Page 11: the device manager's success flag is read on every paint. Success adds a line with the
 * image version; failure shows only the failed title.
 */
#include "ui/pages/UpdateCompleteProductPage.h"

#include "engine/DeviceManager.h"
#include "ui/pages/PageManager.h"

void UpdateCompleteProductPage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);

    const bool ok = DeviceManager::getInstance()->wasSuccessful();
    drawPageText (g, ok ? "Firmware update is now complete" : "Firmware update failed",
                  relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f, juce::Justification::centred, 1);

    // The version shown is the compiled-in image's, not one read back from the device.
    if (ok)
        drawPageText (g, "Your " + PageManager::getInstance()->getProductName() + " is running the firmware version "
                             + versionToString (imageVersion()),
                      relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
