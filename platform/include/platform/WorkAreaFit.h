#pragma once

// Windows keeps a new window's title bar on the screen. An X window manager puts a window where
// the program asks, and a window taller than a small screen, centred, then has its title bar and
// its menu bar above the screen, out of reach. Only once the window is shown does the manager
// tell the size of the frame it put around it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** Brings a top-level window inside the work area of its display, once, as soon as the window
    manager has told the window's frame. */
class WorkAreaFit : private juce::Timer
{
public:
    explicit WorkAreaFit (juce::Component& window);
    ~WorkAreaFit() override;

    /** Message thread, once the window is shown where the program put it. A window whose frame
        lies partly outside the work area moves inside it; one larger than the work area keeps its
        top-left corner (its title bar and its menu bar) inside. A window already inside stays
        where it is; so does one that the manager gives no frame within a few seconds. */
    void fitOnceFramed();

private:
    void timerCallback() override;

    juce::Component& window;
    int checksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE (WorkAreaFit)
};
}
