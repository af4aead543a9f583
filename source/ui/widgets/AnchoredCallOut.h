#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A call-out box of its own on the desktop, pointing at a component: it closes on a click
    outside it, on Escape, when the program leaves the foreground, and when the component it points
    at moves or goes out of sight.

    The framework's box also closes whenever the window behind it reports a new configuration,
    which it takes for a drag of that window's title bar. A window manager reports one each time the
    window asks for its place, moved or not, and the framework asks so itself on the window's first
    paint after a few seconds of rest (a tooltip moving off the window, a pad taking a new colour):
    the box then closed under the user's pointer. Here such a report closes the box only when the
    component pointed at has really moved. */
class AnchoredCallOut : public juce::CallOutBox
{
public:
    /** Shows the content in a modal box pointing at the anchor. The box owns the content and
        deletes itself and the content once it is dismissed. */
    static AnchoredCallOut& launchAsynchronously (std::unique_ptr<juce::Component> content, juce::Component& anchor);

    AnchoredCallOut (juce::Component& content, juce::Component& anchor);

    void inputAttemptWhenModal() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    /** Whether a mouse button is down on a component outside the box (a click outside). */
    bool isPressedOutside() const;
    bool isAnchorInPlace() const;

    juce::Component::SafePointer<juce::Component> anchor;
    const juce::Rectangle<int> anchorArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnchoredCallOut)
};
