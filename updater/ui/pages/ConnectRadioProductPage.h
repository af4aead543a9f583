#pragma once

#include "engine/RadioDeviceManagerListener.h"
#include "ui/pages/Page.h"
#include "ui/widgets/TransformAnimator.h"

/** Page 4: starts the radio-module thread and waits for the modules; the arrow is active while they
    are connected (and spins on each later connection). Next goes to the version page, or to the
    up-to-date page when the modules run the images' version. */
class ConnectRadioProductPage : public Page, public RadioDeviceManagerListener
{
public:
    explicit ConnectRadioProductPage (const juce::String& productName);
    ~ConnectRadioProductPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void connectionChanged (bool connected) override;

    const TransformAnimator& getAnimator() const { return animator; }

private:
    bool notifiedOnce = false;
    std::unique_ptr<juce::Drawable> picture;
    TransformAnimator animator;
};
