/*
 * Fakes a person's pointer and keyboard input through the XTest extension, so each event goes to
 * whichever window is under the pointer or has the focus. Each public call opens its own
 * connection to the display that the environment names. The smart pointer closes that connection
 * when the call returns. After each fake event the code flushes and pauses for 30 ms, so the
 * program handles each step on its own.
 */
#include "X11Input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace guitest
{
namespace
{
using DisplayPtr = std::unique_ptr<Display, int (*) (Display*)>;

DisplayPtr openDisplay()
{
    return DisplayPtr (XOpenDisplay (nullptr), XCloseDisplay);
}

// The program reads its events between ours, as it would between a person's.
void pause()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
}

bool tapKey (Display* display, KeySym symbol)
{
    const auto code = XKeysymToKeycode (display, symbol);

    if (code == 0)
        return false;

    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XFlush (display);
    pause();
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    XFlush (display);
    pause();
    return true;
}
}

bool clickAt (int x, int y, int button)
{
    auto display = openDisplay();

    // moveTo opens a second connection of its own, and the button is pressed only after the
    // pointer has reached (x, y).
    if (display == nullptr || ! moveTo (x, y))
        return false;

    XTestFakeButtonEvent (display.get(), (unsigned int) button, True, CurrentTime);
    XFlush (display.get());
    pause();
    XTestFakeButtonEvent (display.get(), (unsigned int) button, False, CurrentTime);
    XFlush (display.get());
    pause();
    return true;
}

bool moveTo (int x, int y)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    XTestFakeMotionEvent (display.get(), -1, x, y, CurrentTime);
    XFlush (display.get());
    pause();
    return true;
}

bool typeText (const std::string& text)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    for (const auto c : text)
    {
        // Space and dot are given their keysym names; every other character is looked up as its
        // own name. An unknown name ends typing with false, and the keys before it have already
        // been sent.
        const auto name = c == ' ' ? std::string ("space") : c == '.' ? std::string ("period") : std::string (1, c);
        const auto symbol = XStringToKeysym (name.c_str());

        if (symbol == NoSymbol || ! tapKey (display.get(), symbol))
            return false;
    }

    return true;
}

bool pressKey (const std::string& keyName)
{
    auto display = openDisplay();
    const auto symbol = XStringToKeysym (keyName.c_str());
    return display != nullptr && symbol != NoSymbol && tapKey (display.get(), symbol);
}
}
