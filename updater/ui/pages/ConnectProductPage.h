#pragma once

#include "ui/pages/Page.h"
#include "ui/widgets/TransformAnimator.h"

/** Page 3: asks for the chosen product to be plugged in and watches for it; the arrow is active
    while the product is present and open (and spins when it arrives); a product that may not be
    opened is said so, with what mends it, until it opens. Next goes to the version page, or
    straight to the up-to-date page when the product runs the image's version and no update is
    forced. */
class ConnectProductPage : public Page
{
public:
    explicit ConnectProductPage (const juce::String& productName);
    ~ConnectProductPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void deviceConnectionChanged (juce::String productName, bool connected) override;
    void deviceOpenRefused (juce::String reason) override;

    const TransformAnimator& getAnimator() const { return animator; }

private:
    FirmwareVersion deviceVersion = FirmwareVersion::missing();
    FirmwareVersion imageVersion = FirmwareVersion::missing();
    bool deviceInBootloader = false;
    bool notifiedOnce = false;
    juce::String refusal;
    std::unique_ptr<juce::Drawable> picture;
    TransformAnimator animator;
};
