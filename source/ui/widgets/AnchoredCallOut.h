#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A call-out box of its own on the desktop, pointing at a component: it closes on a click
    outside it, on Escape, when the program leaves the foreground, and when the component it points
    at moves or goes out of sight. */
class AnchoredCallOut : public juce::CallOutBox
{
public:
    /** Shows the content in a modal box pointing at the anchor. The box owns the content and
        deletes itself and the content once it is dismissed. */
    static AnchoredCallOut& launchAsynchronously (std::unique_ptr<juce::Component> content, juce::Component& anchor);

    AnchoredCallOut (juce::Component& content, juce::Component& anchor);

    void inputAttemptWhenModal() override;

private:
    bool isAnchorInPlace() const;

    juce::Component::SafePointer<juce::Component> anchor;
    const juce::Rectangle<int> anchorArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnchoredCallOut)
};
