#pragma once

#include "engine/RadioDeviceManagerListener.h"
#include "ui/pages/Page.h"

/** Page 5: the modules' version and the images' version, which differ; next starts the update.
    When the modules go, back to page 4. */
class VersionRadioProductPage : public Page, public RadioDeviceManagerListener
{
public:
    explicit VersionRadioProductPage (const juce::String& productName);
    ~VersionRadioProductPage() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void connectionChanged (bool connected) override;
};
