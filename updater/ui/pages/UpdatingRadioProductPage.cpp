#include "ui/pages/UpdatingRadioProductPage.h"

#include "engine/RadioDeviceManager.h"
#include "ui/ProductPictures.h"
#include "ui/pages/PageManager.h"
#include "ui/pages/RadioSide.h"

UpdatingRadioProductPage::UpdatingRadioProductPage (const juce::String& productName)
    : Page (productName, 6),
      picture (productImageForName (PageManager::getInstance()->getProductName(), true))
{
    auto* radio = RadioDeviceManager::getInstance();
    radio->addListener (this);
    addAndMakeVisible (progress);
    if (picture != nullptr)
        addAndMakeVisible (*picture);
    progress.startSpinner();
    radio->startFirmwareUpdate();
}

UpdatingRadioProductPage::~UpdatingRadioProductPage()
{
    if (auto* radio = RadioDeviceManager::getInstanceWithoutCreating())
        radio->removeListener (this);
}

void UpdatingRadioProductPage::progressChanged (std::uint8_t percent)
{
    // A device is being written after all: the progress is shown again, without the home button.
    if (failure)
        setFailure (std::nullopt);

    if (percent != 0 && progress.getMode() != ProgressWidget::percentage)
        progress.showPercentage (percent);
    progress.setValue (percent);
}

void UpdatingRadioProductPage::updateFinished()
{
    PageManager::getInstance()->showPage (7);
}

void UpdatingRadioProductPage::updateFailed (RadioUpdateFailure reason)
{
    setFailure (reason);
}

// With a failure nothing more will come from the modules: the page says why and lets the user
// leave. Without one it shows the update going on.
void UpdatingRadioProductPage::setFailure (std::optional<RadioUpdateFailure> reason)
{
    failure = reason;
    progress.setVisible (! failure);
    if (failure)
        showButton (backButton);
    else
        backButton.setVisible (false);
    resized();
    repaint();
}

void UpdatingRadioProductPage::connectionChanged (bool connected)
{
    if (connected)
        return;
    RadioDeviceManager::getInstance()->removeListener (this);
    PageManager::getInstance()->showPage (4);
}

void UpdatingRadioProductPage::buttonClicked (juce::Button*)
{
    // The stack stays while a device waits for or receives its image: stopping it would leave
    // that device half written. The page shows the update going on instead.
    if (RadioDeviceManager::getInstance()->isDeviceBeingUpdated())
        return setFailure (std::nullopt);

    stopRadioSide();
    PageManager::getInstance()->showPage (1);
}

void UpdatingRadioProductPage::resized()
{
    placeProductPicture (picture.get(), *this);
    progress.setBoundsRelative (0.4f, 0.825f, 0.2f, 0.13f);
    Page::resized();
    if (backButton.isVisible())
        backButton.setBoundsRelative (0.45f, 0.85f, 0.1f, 0.1f);
}

void UpdatingRadioProductPage::paint (juce::Graphics& g)
{
    const auto name = PageManager::getInstance()->getProductName();
    drawStandardHeader (g, true);

    if (failure)
    {
        drawPageText (g, "Firmware update failed", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                      juce::Justification::centred, 1);
        const auto why = *failure == RadioUpdateFailure::noMatchingFile ? "No firmware file matches your " + name + "."
                         : *failure == RadioUpdateFailure::unusableFile ? "The firmware file for your " + name + " is damaged."
                                                                         : "Your " + name + " stopped answering.";
        drawPageText (g, why, relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
        return;
    }

    drawPageText (g, "Installing update...", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);
    drawPageText (g, "Do not unplug your " + name + " while the firmware is updating!",
                  relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
