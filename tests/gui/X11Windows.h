#pragma once

#include <string>
#include <vector>

namespace guitest
{
/** A window on the test's X display, as a person would see it. */
struct ShownWindow
{
    unsigned long id = 0;
    int width = 0, height = 0;
};

/** Whether the display that DISPLAY names takes connections. */
bool displayOpens();

/** The viewable windows with this title that belong to the process (other tests may show windows
    of the same title on the display). */
std::vector<ShownWindow> findWindows (const std::string& title, long processId);

/** Every viewable window of the process, whatever its title (popup menus have none). */
std::vector<ShownWindow> findProcessWindows (long processId);

/** Presses and releases a key (an X keysym name such as "Down" or "Return") in the window, as a
    person's keyboard does. */
bool pressKey (unsigned long id, const char* keysymName);

/** Asks a window to close, as its title bar's close button does. */
bool closeWindow (unsigned long id);

/** Clicks the left button at (x, y) of the window, as a person's mouse does. */
bool clickAt (unsigned long id, int x, int y);

/** The window's pixels as 0xAARRGGBB, row by row; empty when it cannot be read. */
struct WindowPixels
{
    int width = 0, height = 0;
    std::vector<unsigned int> argb;

    unsigned int at (int x, int y) const { return argb[(size_t) (y * width + x)]; }
};
WindowPixels capture (unsigned long id);

/** Sends the window's program an event it ignores. The framework reads its X connection only when
    data arrives there, so an event that the program took in during a call of its own (a pointer
    query, say) waits unhandled until the next one: a person's mouse provides that, a test nudges. */
bool nudgeWindow (unsigned long id);
}
