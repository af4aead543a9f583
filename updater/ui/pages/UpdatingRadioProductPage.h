#pragma once

#include "engine/RadioDeviceManagerListener.h"
#include "ui/pages/Page.h"
#include "ui/widgets/ProgressWidget.h"

#include <optional>

/** Page 6: starts the modules' update and shows its progress; the update complete page follows
    when it has finished, page 4 when the modules go. When the update ends without every device
    updated (no image file matches, a file is damaged, the module stopped answering), the page says
    so and offers the home button, which never stops the stack while a device is being updated. */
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
    void updateFailed (RadioUpdateFailure reason) override;

    const ProgressWidget& getProgressWidget() const { return progress; }

private:
    void setFailure (std::optional<RadioUpdateFailure> reason);

    std::unique_ptr<juce::Drawable> picture;
    ProgressWidget progress;
    std::optional<RadioUpdateFailure> failure;
};
