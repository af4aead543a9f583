#pragma once

// On Windows a window without a sizing border has one size, and the system offers no other. An X
// window manager learns it only from the window's size hints (a minimum equal to the maximum):
// without them it offers maximise and, asked by another program or tiling by itself, resizes it.

namespace juce
{
class ComponentPeer;
}

namespace platform
{
/** Message thread. Tells the window manager that the peer's window has this one size (logical
    pixels, as the peer's bounds), and keeps its present place. The framework writes the hints
    afresh whenever it places the window: after each move or resize (so the window calls this from
    its moved() and resized()) and once more when it first paints a new window (so firstPaintNow
    paints what is pending at once, before the hints are written). */
void holdWindowSize (juce::ComponentPeer& peer, int width, int height, bool firstPaintNow = false);
}
