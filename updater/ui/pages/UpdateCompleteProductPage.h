#pragma once

#include "ui/pages/ResultPage.h"

/** Page 11: whether the update succeeded and, if so, the version the product now runs. */
class UpdateCompleteProductPage : public ResultPage
{
public:
    explicit UpdateCompleteProductPage (const juce::String& productName) : ResultPage (productName, 11) {}

    void paint (juce::Graphics&) override;
};
