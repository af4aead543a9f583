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
    if (percent != 0 && progress.getMode() != ProgressWidget::percentage)
        progress.showPercentage (percent);
    progress.setValue (percent);
}

void UpdatingRadioProductPage::updateFinished()
{
    PageManager::getInstance()->showPage (7);
}

void UpdatingRadioProductPage::updateFailed()
{
    // Nothing will come from the modules: the page says so and lets the user leave.
    if (failed)
        return;
    failed = true;
    progress.setVisible (false);
    showButton (backButton);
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

    if (failed)
    {
        drawPageText (g, "Firmware update failed", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                      juce::Justification::centred, 1);
        drawPageText (g, "No firmware file matches your " + name + ".", relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book",
                      0.75f, juce::Justification::centred, 2);
        return;
    }

    drawPageText (g, "Installing update...", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);
    drawPageText (g, "Do not unplug your " + name + " while the firmware is updating!",
                  relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
