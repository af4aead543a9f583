/*
 * Page 3 of the USB path: it registers with the device manager, shows both buttons with the arrow
 * disabled, and only then selects the product on the device side. deviceConnectionChanged enables
 * or disables the arrow and, on a connection, copies the device version, image version and
 * bootloader flag from the updater. deviceOpenRefused keeps a reason that paint shows under the
 * invitation until the next connection clears it. buttonClicked stops listening before any page
 * change, then routes by the copied values.
 */
#include "ui/pages/ConnectProductPage.h"

#include "engine/DeviceManager.h"
#include "ui/ProductPictures.h"
#include "ui/pages/PageManager.h"

ConnectProductPage::ConnectProductPage (const juce::String& productName)
    : Page (productName, 3),
      picture (productImageForName (PageManager::getInstance()->getProductName(), true))
{
    auto* devices = DeviceManager::getInstance();
    devices->addListener (this);

    showButton (nextButton);
    showButton (backButton);
    nextButton.setEnabled (false);
    if (picture != nullptr)
        addAndMakeVisible (*picture);

    // Done last, after addListener and after the arrow is disabled, so any report the selection
    // sets off finds the page listening and is not undone by setEnabled (false).
    devices->selectProduct (productName);
}

ConnectProductPage::~ConnectProductPage()
{
    if (auto* devices = DeviceManager::getInstance())
        devices->removeListener (this);
}

void ConnectProductPage::deviceConnectionChanged (juce::String, bool connected)
{
    // The watch always reports on its first turn: only a later arrival spins the arrow.
    if (connected && notifiedOnce)
        animator.addRotation (&nextButton, 0.0f, juce::MathConstants<float>::twoPi, 0.4f);

    notifiedOnce = true;

    // A disconnect keeps the last copied values, but the arrow is disabled then, so Next cannot
    // route by them until a new connection refreshes them.
    if (connected)
        if (auto* updater = DeviceManager::getInstance()->getUpdater())
        {
            deviceVersion = updater->getDeviceVersion();
            imageVersion = updater->getImageVersion(); // missing when the updater has no image
            deviceInBootloader = updater->isDeviceInBootloader();
        }

    nextButton.setEnabled (connected);

    if (connected)
        refusal.clear();

    repaint();
}

void ConnectProductPage::deviceOpenRefused (juce::String reason)
{
    refusal = reason;
    repaint();
}

void ConnectProductPage::buttonClicked (juce::Button* button)
{
    // Both buttons leave the page, so it stops hearing device reports before it slides out.
    DeviceManager::getInstance()->removeListener (this);
    auto* pages = PageManager::getInstance();

    if (button == &backButton)
    {
        pages->showPage (1);
        return;
    }

    // A device found in its bootloader or giving no version, a forced update, or any difference
    // from the image goes to the version page 9. Only an exact match with nothing forced reaches
    // page 12. For example, device 1.2.3 against image 1.2.4 goes to 9.
    if (firmwareMustBeInstalled (deviceVersion, deviceInBootloader) || pages->forceUpdate
        || ! equalVersions (deviceVersion, imageVersion))
        pages->showPage (9);
    else
        pages->showPage (12);
}

void ConnectProductPage::resized()
{
    placeProductPicture (picture.get(), *this);
    Page::resized();
}

void ConnectProductPage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);
    drawPageText (g, "Connect " + PageManager::getInstance()->getProductName() + " interface to your computer",
                  relativeBounds (*this, 0.0f, 0.68f, 1.0f, 0.045f), "Heavy", 1.5f, juce::Justification::centred, 1);

    // Between the invitation and the arrow: why the product, though plugged in, is not taken.
    if (refusal.isNotEmpty())
        drawPageText (g, refusal, relativeBounds (*this, 0.05f, 0.75f, 0.9f, 0.09f), "Book", 0.32f,
                      juce::Justification::centred, 3);
}
