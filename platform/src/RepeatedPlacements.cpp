// The framework's X11 declarations come with its header only when asked for, before any other
// inclusion of it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/RepeatedPlacements.h"

#include <map>
#include <tuple>

namespace platform
{
namespace
{
    // Xlib turns each event off the wire into an XEvent through a converter per event type; one
    // that returns False drops the event before it is queued. The framework loads the library at
    // run time, and so does this.
    using WireConverter = Bool (*) (Display*, XEvent*, void*);
    using SetWireConverter = WireConverter (*) (Display*, int, WireConverter);

    struct Placement
    {
        int x, y, width, height, border;
        ::Window above;
        Bool overrideRedirect;

        bool operator== (const Placement& other) const
        {
            return std::tie (x, y, width, height, border, above, overrideRedirect)
                   == std::tie (other.x, other.y, other.width, other.height, other.border, other.above, other.overrideRedirect);
        }
    };

    // Windows come and go; past this many the reports are forgotten, and the next report of each
    // window reaches the framework once more.
    constexpr std::size_t maxWindowsKept = 256;

    WireConverter framesConverter = nullptr;
    std::map<::Window, Placement> lastReports;

    Bool convertDroppingRepeats (Display* display, XEvent* event, void* wire)
    {
        if (! framesConverter (display, event, wire))
            return False;

        // Only the window manager's own reports: the server's report of a real change of the
        // window within its frame always passes.
        const auto& report = event->xconfigure;

        if (event->type != ConfigureNotify || ! report.send_event)
            return True;

        const Placement placement { report.x, report.y, report.width, report.height, report.border_width,
                                    report.above, report.override_redirect };

        if (const auto known = lastReports.find (report.window); known != lastReports.end())
        {
            if (known->second == placement)
                return False;

            known->second = placement;
            return True;
        }

        if (lastReports.size() >= maxWindowsKept)
            lastReports.clear();

        lastReports.emplace (report.window, placement);
        return True;
    }
}

void ignoreRepeatedPlacements()
{
    static juce::DynamicLibrary library;

    if (framesConverter != nullptr)
        return;

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr || ! library.open ("libX11.so.6"))
        return;

    const auto setConverter = (SetWireConverter) library.getFunction ("XESetWireToEvent");

    if (setConverter == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Set once to learn the converter in place, which every event still passes through first.
    framesConverter = setConverter (display, ConfigureNotify, convertDroppingRepeats);
}
}
