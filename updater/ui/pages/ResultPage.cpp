/*
 * The base of the result pages: only the home button is shown, moved to the bottom centre, and the
 * product picture is placed under it. Home leads to the chooser. imageVersion asks the device
 * manager's updater.
 */
#include "ui/pages/ResultPage.h"

#include "engine/DeviceManager.h"
#include "ui/ProductPictures.h"
#include "ui/pages/PageManager.h"

ResultPage::ResultPage (const juce::String& productName, int pageNumber)
    : Page (productName, pageNumber),
      picture (productImageForName (productName, false))
{
    showButton (backButton);
    if (picture != nullptr)
        addAndMakeVisible (*picture);
}

void ResultPage::resized()
{
    Page::resized();
    // Set after Page::resized, so home takes the bottom-centre spot instead of the top-left one.
    backButton.setBoundsRelative (0.45f, 0.85f, 0.1f, 0.1f);
    placeProductPicture (picture.get(), *this);
}

void ResultPage::buttonClicked (juce::Button* button)
{
    if (button == &backButton)
        PageManager::getInstance()->showPage (1);
}

FirmwareVersion ResultPage::imageVersion()
{
    // Without an updater the version is the missing one.
    if (auto* updater = DeviceManager::getInstance()->getUpdater())
        return updater->getImageVersion();
    return FirmwareVersion::missing();
}
