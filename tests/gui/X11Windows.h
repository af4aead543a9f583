#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

/** Whether a window manager has taken that display (it names its check window on the root). */
bool windowManagerRuns();

/** The viewable windows with this title that belong to the process (other tests may show windows
    of the same title on the display). */
std::vector<ShownWindow> findWindows (const std::string& title, long processId);

/** Every viewable window of the process, whatever its title (popup menus have none). */
std::vector<ShownWindow> findProcessWindows (long processId);

/** For a failure message: whether the display opens and has its window manager, and the windows'
    sizes. */
std::string describeWindows (const std::vector<ShownWindow>& windows);

/** Presses and releases a key (an X keysym name such as "Down" or "Return") in the window, as a
    person's keyboard does. */
bool pressKey (unsigned long id, const char* keysymName);

/** Asks a window to close, as its title bar's close button does. */
bool closeWindow (unsigned long id);

/** Whether the keyboard's key presses go to the window (the window manager gave it the focus). */
bool hasInputFocus (unsigned long id);

/** Where the window's top-left corner lies on the screen; false when the window is gone. */
bool windowOrigin (unsigned long id, int& x, int& y);

/** What a window shows, as opaque ARGB pixels row by row (empty when it cannot be read). */
struct WindowImage
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at (int x, int y) const;
};

WindowImage captureWindow (unsigned long id);

/** Moves the pointer to (x, y) of the window and clicks the left button there, with the Alt key
    held down when withAlt is set. The click reaches the window even when another is on top. */
bool clickWindow (unsigned long id, int x, int y, bool withAlt = false);

/** Brings the window above the others (what captureWindow reads is what the screen shows). */
bool raiseWindow (unsigned long id);

/** Asks the window manager to give the window this size, as another program may. */
bool requestWindowSize (unsigned long id, int width, int height);

/** Asks the window manager to move the window's top-left corner there, as another program may. */
bool requestWindowPosition (unsigned long id, int x, int y);

/** The smallest and largest sizes the window tells the window manager it may have (its
    WM_NORMAL_HINTS); 0 where it names none. */
struct SizeLimits
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;

    bool operator== (const SizeLimits& other) const
    {
        return minWidth == other.minWidth && minHeight == other.minHeight && maxWidth == other.maxWidth
               && maxHeight == other.maxHeight;
    }
};

SizeLimits sizeLimits (unsigned long id);

/** Asks the window manager to show the window full screen. */
bool requestFullScreen (unsigned long id);

/** Whether the window manager shows the window full screen. */
bool isShownFullScreen (unsigned long id);

/** The 32-bit items of a window's property (of the root window for id 0): windows, atoms,
    numbers; empty when it has none. */
std::vector<unsigned long> propertyOf (unsigned long id, const char* name);

/** The names of the window types the window gives the window manager (_NET_WM_WINDOW_TYPE). */
std::vector<std::string> windowTypes (unsigned long id);

/** Where the window manager's frame around the window lies on the screen, its title bar
    included; false when the window is gone. */
bool frameBounds (unsigned long id, int& x, int& y, int& width, int& height);

/** The sizes a window takes from now on, in order, as the X server reports them. */
class SizeChanges
{
public:
    explicit SizeChanges (unsigned long id);
    ~SizeChanges();

    /** Every size reported since the watch began. */
    const std::vector<std::pair<int, int>>& sizes();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;
    std::vector<std::pair<int, int>> seen;
};

/** Sends the window's program an event it ignores. The framework reads its X connection only when
    data arrives there, so an event that the program took in during a call of its own (a pointer
    query, say) waits unhandled until the next one: a person's mouse provides that, a test nudges. */
bool nudgeWindow (unsigned long id);
}
