#pragma once

#include "ui/pages/Page.h"

/** Page 9: compares the product's firmware with the compiled-in image and says what will happen;
    next starts the update. Unplugging the product goes back to the connect page. */
class VersionProductPage : public Page
{
public:
    explicit VersionProductPage (const juce::String& productName);
    ~VersionProductPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void deviceConnectionChanged (juce::String productName, bool connected) override;

private:
    FirmwareVersion deviceVersion = FirmwareVersion::missing();
    FirmwareVersion imageVersion = FirmwareVersion::missing();
    bool deviceInBootloader = false;
};
