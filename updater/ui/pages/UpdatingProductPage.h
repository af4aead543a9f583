#pragma once

#include "ui/pages/Page.h"
#include "ui/widgets/ProgressWidget.h"

/** Page 10: starts the update half a second after it appears, shows its progress and moves on to
    the result page a second after it has finished. It has no button. A product the update waits
    for that may not be opened is said so, with what mends it, until the flash is being written. */
class UpdatingProductPage : public Page,
                            private juce::MultiTimer
{
public:
    explicit UpdatingProductPage (const juce::String& productName);
    ~UpdatingProductPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void deviceOpenRefused (juce::String reason) override;

    const ProgressWidget& getProgressWidget() const { return progress; }

    enum TimerId
    {
        startTimerId = 0,
        pollTimerId = 1,
        resultTimerId = 2
    };

private:
    void timerCallback (int timerId) override;

    std::unique_ptr<juce::Drawable> picture;
    ProgressWidget progress;
    juce::String refusal;
};
