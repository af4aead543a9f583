// The framework's X11 declarations are needed here only; they must come before its first header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/widgets/QueuedWindowEvents.h"

namespace
{
constexpr int checkIntervalMs = 20;
}

QueuedWindowEvents::QueuedWindowEvents (juce::Component& ownerToWatch)
    : owner (ownerToWatch)
{
    startTimer (checkIntervalMs);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
}

void QueuedWindowEvents::timerCallback()
{
    auto* peer = owner.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what is already read counts: asking this way does not touch the connection.
    if (x11->xEventsQueued (display, QueuedAlready) == 0)
        return;

    static const auto wakeAtom = x11->xInternAtom (display, "VANT_HANDLE_QUEUED_EVENTS", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) peer->getNativeHandle();
    event.xclient.message_type = wakeAtom;
    event.xclient.format = 32;
    x11->xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x11->xFlush (display);
}
