#pragma once

#include "ui/lookandfeel/VantLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The fixed 660 x 440 canvas of the main window on which the wizard's pages slide. It owns the
    updater's look and feel, which every page, button and the window use. */
class MainContentComponent : public juce::Component
{
public:
    MainContentComponent();
    ~MainContentComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    VantLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (MainContentComponent)
};
