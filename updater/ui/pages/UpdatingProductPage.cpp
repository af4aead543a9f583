/*
 * Page 10 runs the USB update with three timers. The start timer fires once after 500 ms and calls
 * startUpdate. A 50 ms poll timer mirrors the progress and watches for isDone. A result timer
 * waits a further second after completion, then shows page 11. A refusal reason from
 * deviceOpenRefused takes the place of the unplug warning until the progress turns non-negative.
 * No button is added to this page.
 */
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
    // The spinner runs until the first non-negative progress switches the widget to a percentage.
    progress.startSpinner();

    // Listening here is for open refusals during the update.
    DeviceManager::getInstance()->addListener (this);
}

UpdatingProductPage::~UpdatingProductPage()
{
    if (auto* devices = DeviceManager::getInstance())
        devices->removeListener (this);

    // Stops whichever of the three timers is still running, so none fires on a destroyed page.
    stopTimer (startTimerId);
    stopTimer (pollTimerId);
    stopTimer (resultTimerId);
}

void UpdatingProductPage::timerCallback (int timerId)
{
    auto* devices = DeviceManager::getInstance();

    if (timerId == startTimerId)
    {
        // The start timer works as a one-shot.
        stopTimer (startTimerId);
        startTimer (pollTimerId, 50);
        devices->startUpdate();
    }
    else if (timerId == pollTimerId)
    {
        const int p = devices->getProgress();
        // The mode changes once: the first value of 0 or more replaces the spinner, while a value
        // such as -1 keeps it.
        if (p >= 0 && progress.getMode() != ProgressWidget::percentage)
            progress.showPercentage (p);

        // The product has opened: the flash is being written.
        if (p >= 0 && refusal.isNotEmpty())
        {
            refusal.clear();
            repaint();
        }

        if (devices->isDone())
        {
            // Shown as 100 whatever the last polled value was.
            progress.setValue (100);
            stopTimer (pollTimerId);
            // The one-second pause leaves the full bar on screen before the slide.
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
        // Goes to the completion page, which reads the success flag itself.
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

void UpdatingProductPage::deviceOpenRefused (juce::String reason)
{
    refusal = reason;
    repaint();
}

void UpdatingProductPage::paint (juce::Graphics& g)
{
    drawStandardHeader (g, true);
    drawPageText (g, "Installing update...", relativeBounds (*this, 0.0f, 0.6f, 1.0f, 0.05f), "Heavy", 1.5f,
                  juce::Justification::centred, 1);

    // Nothing is written while the product may not be opened: why it is not, and the mend, take
    // the warning's place, as the connect page says them.
    if (refusal.isNotEmpty())
        drawPageText (g, refusal, relativeBounds (*this, 0.05f, 0.7f, 0.9f, 0.09f), "Book", 0.32f,
                      juce::Justification::centred, 3);
    else
        drawPageText (g, "Do not unplug your " + PageManager::getInstance()->getProductName() + " while the firmware is updating!",
                      relativeBounds (*this, 0.0f, 0.7f, 1.0f, 0.066f), "Book", 0.75f, juce::Justification::centred, 2);
}
