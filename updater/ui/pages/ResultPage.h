#pragma once

#include "ui/pages/Page.h"

/** The base of the two pages that end the USB path: the product's picture and the home button at
    the bottom centre, which leads back to the chooser. */
class ResultPage : public Page
{
public:
    ResultPage (const juce::String& productName, int pageNumber);

    void resized() override;
    void buttonClicked (juce::Button*) override;

protected:
    /** The version of the compiled-in image; missing without an updater. */
    static FirmwareVersion imageVersion();

private:
    std::unique_ptr<juce::Drawable> picture;
};
