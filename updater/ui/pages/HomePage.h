#pragma once

#include "ui/pages/Page.h"

/** Page 0: the maker's logo and the three words of the wizard's name; the arrow leads to the
    product chooser. */
class HomePage : public Page
{
public:
    HomePage();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    std::unique_ptr<juce::Drawable> logo;
};
