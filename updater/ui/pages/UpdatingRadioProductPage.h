#pragma once

#include "engine/RadioDeviceManagerListener.h"
#include "ui/pages/Page.h"
#include "ui/widgets/ProgressWidget.h"

/** Page 6: starts the modules' update and shows its progress; the update complete page follows
    when it has finished, page 4 when the modules go. When the update cannot run (no image file
    matches the modules), the page says so and offers the home button. */
class UpdatingRadioProductPage : public Page, public RadioDeviceManagerListener
{
public:
    explicit UpdatingRadioProductPage (const juce::String& productName);
    ~UpdatingRadioProductPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void connectionChanged (bool connected) override;
    void progressChanged (std::uint8_t percent) override;
    void updateFinished() override;
    void updateFailed() override;

    const ProgressWidget& getProgressWidget() const { return progress; }
    bool hasFailed() const { return failed; }

private:
    std::unique_ptr<juce::Drawable> picture;
    ProgressWidget progress;
    bool failed = false;
};
