#pragma once

#include "ui/pages/ResultPage.h"

/** Page 7: the modules' update has finished. Home stops the radio side. */
class UpdateCompleteRadioProductPage : public ResultPage
{
public:
    explicit UpdateCompleteRadioProductPage (const juce::String& productName) : ResultPage (productName, 7) {}

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
};
