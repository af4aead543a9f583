/*
 * Finds a process's shown windows by walking the window tree, reads their titles, process ids,
 * size hints, geometry, pixels and EWMH properties, and sends close, key, click and window-manager
 * messages. Most calls open a short-lived connection of their own and install the handler that
 * drops X errors. When no display opens, they give false or an empty or default result.
 * SizeChanges is the exception: it keeps one connection for its whole life, so the ConfigureNotify
 * events selected when it is built queue up until sizes() reads them.
 */
#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace guitest
{
namespace
{
using DisplayPtr = std::unique_ptr<Display, int (*) (Display*)>;

// Other programs' windows come and go while the tree is walked: a window gone meanwhile is simply
// skipped instead of ending the test through Xlib's default handler.
int ignoreErrors (Display*, XErrorEvent*)
{
    // Returning 0 makes Xlib drop the error, and the failing call reports failure instead. For
    // example, XGetWindowAttributes gives 0 for a window destroyed during the walk, and collect
    // then skips that window.
    return 0;
}

DisplayPtr openDisplay()
{
    // The error handler is process-wide, so setting it before each connection covers every
    // connection in this file, whichever call comes first.
    XSetErrorHandler (ignoreErrors);
    return DisplayPtr (XOpenDisplay (nullptr), XCloseDisplay);
}

std::string textProperty (Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;

    // The length is counted in 32-bit units, so this reads up to 4096 bytes of any type without
    // deleting the property. Only 8-bit data is taken as text, so a missing property, a non-8-bit
    // property or a failed read gives "".
    if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 1024, False, AnyPropertyType,
                            &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (format == 8)
            text.assign (reinterpret_cast<const char*> (data), count);

        XFree (data);
    }

    return text;
}

// The title as the window manager shows it: the UTF-8 name when there is one, else WM_NAME (which
// the framework also writes as UTF-8 text).
std::string titleOf (Display* display, Window window)
{
    const auto title = textProperty (display, window, "_NET_WM_NAME");
    // An absent or unreadable _NET_WM_NAME falls back to WM_NAME.
    return title.empty() ? textProperty (display, window, "WM_NAME") : title;
}

long processOf (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    // Asks for one 32-bit item, which Xlib hands over as a long. Without _NET_WM_PID the result
    // stays -1, so such a window never matches a real process id.
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, AnyPropertyType,
                            &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<const long*> (data);

        XFree (data);
    }

    return pid;
}

// No title matches every window of the process; "" only the untitled ones (call-outs, menus).
void collect (Display* display, Window window, const std::string* title, long processId, std::vector<ShownWindow>& found)
{
    XWindowAttributes attributes {};

    // A window is taken only if it is viewable, if its _NET_WM_PID is processId, and, when a title
    // is given, if its title matches exactly.
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
        && processOf (display, window) == processId && (title == nullptr || titleOf (display, window) == *title))
        found.push_back ({ window, attributes.width, attributes.height });

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // The recursion goes into the children whether or not this window matched, so a client window
    // inside the manager's frame is still found. If the query fails because the window is gone,
    // its subtree is skipped.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
        collect (display, children[i], title, processId, found);

    // XQueryTree leaves children null for a window without children.
    if (children != nullptr)
        XFree (children);
}

bool sendClientMessage (unsigned long id, const char* messageType, const char* argument)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    XEvent event {};
    // The event goes to the window itself with no event mask, which delivers it to the client that
    // created the window. l[0] carries the argument atom and l[1] a timestamp, in the layout that
    // WM_PROTOCOLS messages use.
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom (display.get(), messageType, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display.get(), argument, False);
    event.xclient.data.l[1] = CurrentTime;

    // A nonzero result only means the event was sent. It does not mean the program acted on it.
    const bool sent = XSendEvent (display.get(), id, False, NoEventMask, &event) != 0;
    XFlush (display.get());
    return sent;
}

std::vector<ShownWindow> windowsOf (const std::string* title, long processId)
{
    std::vector<ShownWindow> found;
    auto display = openDisplay();

    // The walk starts at the root of the default screen only.
    if (display != nullptr)
        collect (display.get(), DefaultRootWindow (display.get()), title, processId, found);

    return found;
}
}

std::vector<ShownWindow> findWindows (const std::string& title, long processId)
{
    // A pointer to the title, even an empty one, filters by title; findProcessWindows passes null
    // to take every title.
    return windowsOf (&title, processId);
}

bool displayOpens()
{
    return openDisplay() != nullptr;
}

bool windowManagerRuns()
{
    auto display = openDisplay();
    if (display == nullptr)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;

    if (XGetWindowProperty (display.get(), DefaultRootWindow (display.get()), XInternAtom (display.get(), "_NET_SUPPORTING_WM_CHECK", False),
                            0, 1, False, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        // A window manager announces itself by storing its check window's id in this root
        // property. Any nonzero id counts as running; that window is not checked.
        found = format == 32 && count == 1 && *reinterpret_cast<const long*> (data) != 0;
        XFree (data);
    }

    return found;
}

std::vector<ShownWindow> findProcessWindows (long processId)
{
    return windowsOf (nullptr, processId);
}

std::string describeWindows (const std::vector<ShownWindow>& windows)
{
    // Opens two more connections for these checks. The text is meant for failure messages.
    std::string text = std::string ("display ") + (displayOpens() ? "opens" : "does not open")
                       + (windowManagerRuns() ? ", window manager runs; " : ", no window manager; ")
                       + std::to_string (windows.size()) + " windows";

    for (const auto& window : windows)
        text += " " + std::to_string (window.width) + "x" + std::to_string (window.height);

    return text + "\n";
}

bool pressKey (unsigned long id, const char* keysymName)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    XEvent event {};
    event.xkey.type = KeyPress;
    event.xkey.display = display.get();
    event.xkey.window = id;
    event.xkey.root = DefaultRootWindow (display.get());
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = 1;
    event.xkey.same_screen = True;
    // An unknown name gives keycode 0, so no press is sent and the result is false.
    event.xkey.keycode = XKeysymToKeycode (display.get(), XStringToKeysym (keysymName));

    bool sent = event.xkey.keycode != 0 && XSendEvent (display.get(), id, False, KeyPressMask, &event) != 0;
    event.xkey.type = KeyRelease;
    // The release is sent whatever became of the press, and "&& sent" keeps a failed press in the
    // result.
    sent = XSendEvent (display.get(), id, False, KeyReleaseMask, &event) != 0 && sent;
    XFlush (display.get());
    return sent;
}

bool closeWindow (unsigned long id)
{
    return sendClientMessage (id, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
}

bool clickWindow (unsigned long id, int x, int y, bool withAlt)
{
    auto display = openDisplay();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // XTest is needed only for the pointer motion; the button events are sent directly to the
    // window.
    if (display == nullptr || ! XTestQueryExtension (display.get(), &eventBase, &errorBase, &major, &minor))
        return false;

    auto* d = display.get();
    int rootX = 0, rootY = 0;
    Window child = 0;

    // Converts window-relative (x, y) into root coordinates, which are needed for the pointer
    // motion and for x_root and y_root. The call fails if the window is gone.
    if (! XTranslateCoordinates (d, id, DefaultRootWindow (d), x, y, &rootX, &rootY, &child))
        return false;

    // The pointer goes there as a person's would; the button goes to the window itself, so that
    // neither another test's window on top nor the window manager (which takes Alt with the left
    // button for moving windows) gets it.
    XTestFakeMotionEvent (d, DefaultScreen (d), rootX, rootY, CurrentTime);
    // XSync waits until the server has moved the pointer, and the 20 ms sleep lets the program see
    // the motion before the button events arrive.
    XSync (d, False);
    usleep (20000);

    for (const bool press : { true, false })
    {
        XEvent event {};
        event.xbutton.type = press ? ButtonPress : ButtonRelease;
        event.xbutton.window = id;
        event.xbutton.root = DefaultRootWindow (d);
        event.xbutton.subwindow = None;
        event.xbutton.time = CurrentTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.x_root = rootX;
        event.xbutton.y_root = rootY;
        // Following X, state gives the modifiers and buttons held just before the event. The press
        // has no button bit; the release has Button1Mask. With Alt, Mod1Mask is added to both.
        event.xbutton.state = (withAlt ? (unsigned) Mod1Mask : 0u) | (press ? 0u : (unsigned) Button1Mask);
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        // Propagation lets the event go up to an ancestor that selected button events if the
        // window itself did not.
        XSendEvent (d, id, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
        XSync (d, False);
        usleep (40000);
    }

    return true;
}

bool raiseWindow (unsigned long id)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    // Since the window is managed, the manager may take this as a request. XSync only makes sure
    // the server has handled it.
    XRaiseWindow (display.get(), id);
    XSync (display.get(), False);
    return true;
}

bool hasInputFocus (unsigned long id)
{
    auto display = openDisplay();
    Window focused = 0;
    int revertTo = 0;

    return display != nullptr && XGetInputFocus (display.get(), &focused, &revertTo) != 0 && focused == id;
}

bool windowOrigin (unsigned long id, int& x, int& y)
{
    auto display = openDisplay();
    Window child = 0;

    // Gives the root position of the client area's (0, 0), not of the frame; frameBounds gives the
    // frame.
    return display != nullptr
           && XTranslateCoordinates (display.get(), id, DefaultRootWindow (display.get()), 0, 0, &x, &y, &child) != 0;
}

std::uint32_t WindowImage::at (int x, int y) const
{
    // Out of range gives 0. That value has zero alpha, so it never equals a captured pixel, all of
    // which have 0xff alpha.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;

    return pixels[(size_t) (y * width + x)];
}

WindowImage captureWindow (unsigned long id)
{
    WindowImage result;
    auto display = openDisplay();
    XWindowAttributes attributes {};

    if (display == nullptr || XGetWindowAttributes (display.get(), id, &attributes) == 0)
        return result;

    // XGetImage fails, with the error dropped, when the window is not viewable or reaches past the
    // screen. Parts covered by other windows may not show the program's drawing, which is why
    // callers raise the window first.
    auto* image = XGetImage (display.get(), id, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                             AllPlanes, ZPixmap);

    if (image == nullptr)
        return result;

    result.width = attributes.width;
    result.height = attributes.height;
    // A 660 x 440 window reserves 290,400 pixels.
    result.pixels.reserve ((size_t) (result.width * result.height));

    // The test display is 24-bit TrueColor: red, green and blue in the low three bytes.
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x)
            result.pixels.push_back (0xff000000u | ((std::uint32_t) XGetPixel (image, x, y) & 0xffffffu));

    XDestroyImage (image);
    return result;
}

namespace
{
// A message to the window manager about the window, as the Extended Window Manager Hints (EWMH)
// have clients send them: to the root window, for the manager's substructure redirection.
bool sendToWindowManager (Display* display, unsigned long id, const char* messageType, const std::vector<long>& data)
{
    // window names the managed window that the message is about, even though the event is sent to
    // the root.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom (display, messageType, False);
    event.xclient.format = 32;

    // A ClientMessage holds five longs: data beyond five is dropped, and fewer items leave zeros.
    for (size_t i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data[i];

    // The substructure masks on the root deliver the event to the window manager, which selects
    // them there.
    const bool sent = XSendEvent (display, DefaultRootWindow (display), False,
                                  SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
    XSync (display, False);
    return sent;
}
}

bool requestWindowSize (unsigned long id, int width, int height)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    // A configure request of another client goes to the window manager, which decides.
    XResizeWindow (display.get(), id, (unsigned int) width, (unsigned int) height);
    // Returning true only means the request was made. Whether the manager granted it is read back
    // through SizeChanges or the window's geometry.
    XSync (display.get(), False);
    return true;
}

SizeLimits sizeLimits (unsigned long id)
{
    auto display = openDisplay();
    SizeLimits limits;
    XSizeHints hints {};
    long supplied = 0;

    // Copies each bound only when its flag says the program supplied it, so a missing bound keeps
    // SizeLimits' default.
    if (display != nullptr && XGetWMNormalHints (display.get(), id, &hints, &supplied) != 0)
    {
        if ((hints.flags & PMinSize) != 0)
        {
            limits.minWidth = hints.min_width;
            limits.minHeight = hints.min_height;
        }

        if ((hints.flags & PMaxSize) != 0)
        {
            limits.maxWidth = hints.max_width;
            limits.maxHeight = hints.max_height;
        }
    }

    return limits;
}

bool requestWindowPosition (unsigned long id, int x, int y)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    XMoveWindow (display.get(), id, x, y);
    XSync (display.get(), False);
    return true;
}

bool requestFullScreen (unsigned long id)
{
    auto display = openDisplay();
    // In the EWMH _NET_WM_STATE layout, the data are the action (1 adds), the first state, a
    // second state (0 for none) and the source (1 for a normal application).
    constexpr long add = 1, normalSource = 1;

    return display != nullptr
           && sendToWindowManager (display.get(), id, "_NET_WM_STATE",
                                   { add, (long) XInternAtom (display.get(), "_NET_WM_STATE_FULLSCREEN", False), 0, normalSource });
}

bool isShownFullScreen (unsigned long id)
{
    // The window manager keeps _NET_WM_STATE up to date. Atoms are the same on every connection,
    // so an atom from this connection can be compared with the values read by propertyOf.
    const auto states = propertyOf (id, "_NET_WM_STATE");
    auto display = openDisplay();

    return display != nullptr
           && std::find (states.begin(), states.end(), XInternAtom (display.get(), "_NET_WM_STATE_FULLSCREEN", False)) != states.end();
}

std::vector<unsigned long> propertyOf (unsigned long id, const char* name)
{
    auto display = openDisplay();
    std::vector<unsigned long> values;

    if (display == nullptr)
        return values;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Id 0 stands for the root window, as in propertyOf (0, "_NET_SUPPORTED").
    const auto window = id != 0 ? id : DefaultRootWindow (display.get());

    if (XGetWindowProperty (display.get(), window, XInternAtom (display.get(), name, False), 0, 1024, False, AnyPropertyType,
                            &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        // Xlib hands 32-bit items over as longs.
        if (format == 32)
            values.assign (reinterpret_cast<const unsigned long*> (data), reinterpret_cast<const unsigned long*> (data) + count);

        XFree (data);
    }

    return values;
}

std::vector<std::string> windowTypes (unsigned long id)
{
    auto display = openDisplay();
    std::vector<std::string> names;

    for (const auto atom : propertyOf (id, "_NET_WM_WINDOW_TYPE"))
    {
        // Without a connection of its own, this gives no names even if propertyOf found atoms
        // through its connection.
        if (display == nullptr)
            break;

        if (auto* name = XGetAtomName (display.get(), atom))
        {
            names.emplace_back (name);
            XFree (name);
        }
    }

    return names;
}

bool frameBounds (unsigned long id, int& x, int& y, int& width, int& height)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    // The window manager's frame is the window's ancestor just below the root.
    Window frame = id, root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    // Climbs until the parent is the root. The last window reached is the manager's frame, or the
    // window itself when nothing has reparented it. The climb stops after 16 levels.
    for (int depth = 0; depth < 16; ++depth)
    {
        if (XQueryTree (display.get(), frame, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        if (parent == root)
            break;

        frame = parent;
    }

    unsigned int w = 0, h = 0, border = 0, depth = 0;

    // Once the climb has reached the root, x and y are root coordinates. Width and height add the
    // border on both sides: 670 x 470 with a border of 1 gives 672 x 472.
    if (XGetGeometry (display.get(), frame, &root, &x, &y, &w, &h, &border, &depth) == 0)
        return false;

    width = (int) (w + 2 * border);
    height = (int) (h + 2 * border);
    return true;
}

// Holds one connection for as long as the object lives, so events selected on it stay queued
// between calls to sizes().
struct SizeChanges::Watch
{
    DisplayPtr display { openDisplay() };
    Window window = 0;
};

SizeChanges::SizeChanges (unsigned long id) : watch (std::make_unique<Watch>())
{
    watch->window = id;

    if (watch->display != nullptr)
    {
        // StructureNotifyMask reports every change of size or position as a ConfigureNotify. XSync
        // makes the selection take effect before the constructor returns, so a request made right
        // after it is caught.
        XSelectInput (watch->display.get(), id, StructureNotifyMask);
        XSync (watch->display.get(), False);
    }
}

// Defined here, where Watch is complete, because the unique_ptr needs Watch's full type to destroy
// it.
SizeChanges::~SizeChanges() = default;

const std::vector<std::pair<int, int>>& SizeChanges::sizes()
{
    auto* display = watch->display.get();

    // Reads only the events already queued, without blocking, and adds to seen across calls.
    while (display != nullptr && XPending (display) > 0)
    {
        XEvent event {};
        XNextEvent (display, &event);

        // Repeated sizes are recorded once. A move that keeps 660 x 440 adds nothing, while a
        // granted 900 x 700 would add a second entry.
        if (event.type == ConfigureNotify && event.xconfigure.window == watch->window
            && (seen.empty() || seen.back() != std::make_pair (event.xconfigure.width, event.xconfigure.height)))
            seen.emplace_back (event.xconfigure.width, event.xconfigure.height);
    }

    return seen;
}

bool nudgeWindow (unsigned long id)
{
    // Sends the window a client message whose type and argument are both the VANT_TEST_NUDGE atom.
    // Callers send it inside their polling loops.
    return sendClientMessage (id, "VANT_TEST_NUDGE", "VANT_TEST_NUDGE");
}
}
