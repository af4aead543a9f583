#pragma once

#include "ui/pages/ResultPage.h"

/** Page 12: the product already runs the compiled-in firmware. */
class FirmwareIsUpToDatePage : public ResultPage
{
public:
    explicit FirmwareIsUpToDatePage (const juce::String& productName) : ResultPage (productName, 12) {}

    void paint (juce::Graphics&) override;
};
