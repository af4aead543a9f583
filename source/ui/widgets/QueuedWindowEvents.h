#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sees that the window system's events are handled even when they came in during another call.

    The framework handles the display's events only when data arrives on its connection. A call
    that waits for the display server's answer (a pointer position, a focus query, a sync after a
    window is destroyed) reads whatever events came before the answer, and those then wait,
    unhandled, until more data arrives: with no compositor keeping window contents, the area a
    closed tooltip or call-out uncovered stays unpainted, and a focus change stays half-told, so
    the process seems not to be in front and an open call-out dismisses itself.

    While the owner is on the screen, this looks every few milliseconds for events read but not
    handled, and then sends the owner's window an empty message of its own: its arrival makes the
    framework handle everything waiting. One is enough for the whole process (one connection). */
class QueuedWindowEvents : private juce::Timer
{
public:
    explicit QueuedWindowEvents (juce::Component& owner);
    ~QueuedWindowEvents() override;

private:
    void timerCallback() override;

    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
};
