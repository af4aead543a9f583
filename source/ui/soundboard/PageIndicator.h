#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The soundboard's row of dots, one per bank in use, the current bank's dot lit. */
class PageIndicator : public juce::Component
{
public:
    PageIndicator();

    int pageCount = 8;
    int dotGap = 3;
    int currentPage = 0;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageIndicator)
};
