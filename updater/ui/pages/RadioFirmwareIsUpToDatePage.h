#pragma once

#include "ui/pages/ResultPage.h"

/** Page 8: the modules already run the images' version. Home stops the radio side. */
class RadioFirmwareIsUpToDatePage : public ResultPage
{
public:
    explicit RadioFirmwareIsUpToDatePage (const juce::String& productName) : ResultPage (productName, 8) {}

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
};
