/*
 * Reads one pixel of the default X display's root window through its own connection, opened and
 * closed on each call.
 */
#include "ScreenPixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace soundboardtest
{
juce::Colour screenPixel (int x, int y)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::uint32 pixel = 0;

    if (auto* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap))
    {
        pixel = (juce::uint32) XGetPixel (image, 0, 0);
        XDestroyImage (image);
    }

    XCloseDisplay (display);
    // Alpha is forced opaque over the pixel's low 24 bits, so a failed image read gives opaque
    // black, unlike the transparent default returned without a display.
    return juce::Colour (0xff000000u | (pixel & 0xffffffu));
}
}
