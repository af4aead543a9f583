#include "ui/pages/UpdatingProductPage.h"

#include "engine/DeviceManager.h"
#include "ui/ProductPictures.h"
#include "ui/pages/PageManager.h"

UpdatingProductPage::UpdatingProductPage (const juce::String& productName)
    : Page (productName, 10),
      picture (productImageForName (PageManager::getInstance()->getProductName(), true))
{
    addAndMakeVisible (progress);
    if (picture != nullptr)
        addAndMakeVisible (*picture);

    // The slide in (350 ms) is over before the update starts.
    startTimer (startTimerId, 500);
    progress.startSpinner();
}

UpdatingProductPage::~UpdatingProductPage()
{
    stopTimer (startTimerId);
    stopTimer (pollTimerId);
    stopTimer (resultTimerId);
}

void UpdatingProductPage::timerCallback (int timerId)
{
    auto* devices = DeviceManager::getInstance();

    if (timerId == startTimerId)
    {
        stopTimer (startTimerId);
        startTimer (pollTimerId, 50);
        devices->startUpdate();
    }
    else if (timerId == pollTimerId)
    {
        const int p = devices->getProgress();
        if (p >= 0 && progress.getMode() != ProgressWidget::percentage)
            progress.showPercentage (p);

        if (devices->isDone())
        {
            progress.setValue (100);
            stopTimer (pollTimerId);
            startTimer (resultTimerId, 1000);
        }
        else
        {
            progress.setValue (p);
        }
    }
    else if (timerId == resultTimerId)
    {
        stopTimer (resultTimerId);
        PageManager::getInstance()->showPage (11);
    }
}

void UpdatingProductPage::resized()
{
    placeProductPicture (picture.get(), *this);
    progress.setBoundsRelative (0.4f, 0.825f, 0.2f, 0.13f);
    Page::resized();
}

void UpdatingProductPage::buttonClicked (juce::Button* button)
{
    if (button == &backButton)
        PageManager::getInstance()->showPage (1);
}

void UpdatingProductPage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);
    drawPageText (g, "Installing update...", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);
    drawPageText (g, "Do not unplug your " + PageManager::getInstance()->getProductName() + " while the firmware is updating!",
                  relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
