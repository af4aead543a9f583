#pragma once

#include "ui/pages/Page.h"

/** Page 1: a tile for each USB product; a click on a tile chooses the product (with the Alt key
    held, for a forced update) and leads to its start page. */
class ChooseProductPage : public Page
{
public:
    ChooseProductPage();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The tile under a point of the page, or -1 (the margins between tiles belong to none). */
    int tileAt (juce::Point<float> position) const;

private:
    juce::FlexBox flexBox;
    std::vector<std::unique_ptr<juce::Drawable>> pictures;
};
