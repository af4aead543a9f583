#pragma once

#include "ui/pages/Page.h"

/** Page 2: the chosen product's picture and the invitation to start. */
class StartProductPage : public Page
{
public:
    explicit StartProductPage (const juce::String& productName);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    std::unique_ptr<juce::Drawable> picture;
};
