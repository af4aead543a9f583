// The framework's X11 declarations come with its header only when asked for, before any other
// inclusion of it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/FixedWindowSize.h"

namespace platform
{
void holdWindowSize (juce::ComponentPeer& peer, int width, int height, bool firstPaintNow)
{
    if (firstPaintNow)
        peer.performAnyPendingRepaintsNow();

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* symbols = juce::X11Symbols::getInstance();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    const auto scale = peer.getPlatformScaleFactor();
    const auto bounds = (peer.getBounds().withSize (width, height).toDouble() * scale).toNearestInt();

    if (window == 0 || bounds.isEmpty())
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (auto* hints = symbols->xAllocSizeHints())
    {
        // The framework's own hints (the place and size it asked for) are kept, so that the
        // manager still puts the window where the program says.
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = bounds.getX();
        hints->y = bounds.getY();
        hints->width = hints->min_width = hints->max_width = bounds.getWidth();
        hints->height = hints->min_height = hints->max_height = bounds.getHeight();
        symbols->xSetWMNormalHints (windowSystem->getDisplay(), window, hints);
        symbols->xFree (hints);
        symbols->xFlush (windowSystem->getDisplay());
    }
}
}
