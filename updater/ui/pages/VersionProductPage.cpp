/*
 * Shows how the product's firmware compares with the image before an update. The constructor
 * copies both versions and the bootloader flag from the current updater, then selects the product
 * again. Paint picks its text, and whether next stays usable, from those copies and the page
 * manager's force flag. Back leads to page 1, next to page 10, and a disconnect to page 3.
 */
#include "ui/pages/VersionProductPage.h"

#include "engine/DeviceManager.h"
#include "ui/pages/PageManager.h"

VersionProductPage::VersionProductPage (const juce::String& productName) : Page (productName, 9)
{
    auto* devices = DeviceManager::getInstance();
    devices->addListener (this);

    showButton (nextButton);
    showButton (backButton);
    nextButton.setEnabled (true);

    // Without an updater the members keep their defaults: both versions missing and not in the
    // bootloader.
    if (auto* updater = devices->getUpdater())
    {
        deviceVersion = updater->getDeviceVersion();
        imageVersion = updater->getImageVersion();
        deviceInBootloader = updater->isDeviceInBootloader();
    }

    // A fresh watch with a new updater; the versions above stay as taken.
    devices->selectProduct (productName);
}

VersionProductPage::~VersionProductPage()
{
    if (auto* devices = DeviceManager::getInstance())
        devices->removeListener (this);
}

// The product name is ignored, so any product going away leaves the page. The listener is removed
// first so that no further connection calls reach a page that is being replaced.
void VersionProductPage::deviceConnectionChanged (juce::String, bool connected)
{
    if (connected)
        return;

    DeviceManager::getInstance()->removeListener (this);
    PageManager::getInstance()->showPage (3);
}

void VersionProductPage::buttonClicked (juce::Button* button)
{
    if (button == &backButton)
        PageManager::getInstance()->showPage (1);
    else if (button == &nextButton)
        PageManager::getInstance()->showPage (10);

    // This runs after any button, not only back or next, and only while the manager is still
    // watching.
    auto* devices = DeviceManager::getInstance();
    if (devices->getState() == DeviceManager::watching)
        devices->stopHidThread();
}

void VersionProductPage::resized()
{
    Page::resized();
}

void VersionProductPage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);

    const auto name = PageManager::getInstance()->getProductName();
    const bool forced = PageManager::getInstance()->forceUpdate;
    const auto dev = packedVersion (deviceVersion);
    const auto img = packedVersion (imageVersion);

    const auto headline = relativeBounds (*this, 0.0f, 0.3f, 1.0f, 0.05f);
    const auto body = relativeBounds (*this, 0.0f, 0.4f, 1.0f, 0.066f);
    const auto current = "The current version of the firmware is " + versionToString (imageVersion);

    if (firmwareMustBeInstalled (deviceVersion, deviceInBootloader))
    {
        // A product in its bootloader runs no firmware, and the version its bootloader reports may
        // come from a flash that an update left unfinished: it gets the image, forced or not.
        drawPageText (g, "Your firmware must be installed", headline, "Heavy", 1.25f, juce::Justification::centred, 1);
        drawPageText (g, current, body, "Book", 0.75f, juce::Justification::centred, 2);
    }
    else
    {
        // Worked cases: a device below the image gets the update headline; an equal or newer one
        // gets the confirmation question when forced, and otherwise falls into the up-to-date
        // branch below.
        if (dev < img)
            drawPageText (g, "Your firmware needs updating", headline, "Heavy", 1.25f, juce::Justification::centred, 1);
        else if (forced)
            drawPageText (g, "Are you sure you want to install this version of firmware?", headline, "Heavy", 1.25f,
                          juce::Justification::centred, 1);

        if (! forced && dev >= img)
        {
            // Nothing to install: the product runs a newer firmware.
            drawPageText (g, "Your " + name + " firmware is up to date", body, "Book", 0.75f,
                          juce::Justification::centred, 2);
            // Next is turned off from paint, at the first paint that reaches this branch, and
            // nothing in this file turns it on again. The return also skips the unplug warning.
            nextButton.setEnabled (false);
            return;
        }

        drawPageText (g, "Your " + name + " is running firmware version " + versionToString (deviceVersion) + "\r\n" + current,
                      body, "Book", 0.75f, juce::Justification::centred, 2);
    }

    drawPageText (g, "Do not unplug your " + name + " while the firmware is updating!",
                  relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
