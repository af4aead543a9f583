/*
 * Moves a window so that its whole frame, borders included, lies within the user area of the
 * display it is on. fitOnceFramed checks at once and then every 20 ms, up to 150 times (about
 * three seconds), until the peer reports its frame size. Once the size is known, the frame is
 * clamped on each axis and the window is moved by its content origin.
 */
#include "platform/WorkAreaFit.h"

namespace platform
{
namespace
{
    // The window manager tells the frame within moments of the window showing; without one, no
    // frame comes.
    constexpr int checkIntervalMs = 20;
    constexpr int checks = 150;

    // Clamps one axis. A frame longer than the area is pinned to the area's start so that its top
    // or left edge stays visible. Example: start 1900 and length 400 in an area from 0 to 1920
    // gives 1520.
    int fittedStart (int start, int length, int areaStart, int areaLength)
    {
        if (length > areaLength)
            return areaStart;

        return juce::jlimit (areaStart, areaStart + areaLength - length, start);
    }

    juce::Rectangle<int> fitted (juce::Rectangle<int> frame, juce::Rectangle<int> area)
    {
        return frame.withPosition (fittedStart (frame.getX(), frame.getWidth(), area.getX(), area.getWidth()),
                                   fittedStart (frame.getY(), frame.getHeight(), area.getY(), area.getHeight()));
    }
}

WorkAreaFit::WorkAreaFit (juce::Component& windowToFit) : window (windowToFit)
{
}

WorkAreaFit::~WorkAreaFit() = default;

void WorkAreaFit::fitOnceFramed()
{
    checksLeft = checks;
    timerCallback();

    if (checksLeft > 0)
        startTimer (checkIntervalMs);
}

void WorkAreaFit::timerCallback()
{
    auto* peer = window.getPeer();
    const auto frameSize = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};

    if (! frameSize)
    {
        // With no frame after the last check, polling ends and the window is not moved.
        if (--checksLeft <= 0)
            stopTimer();

        return;
    }

    checksLeft = 0;
    stopTimer();

    // The screen bounds cover only the window's content; adding the frame gives the outer
    // rectangle that has to fit.
    const auto frame = frameSize->addedTo (window.getScreenBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (frame);

    if (display == nullptr)
        return;

    const auto place = fitted (frame, display->userArea);

    // The fitted frame's top-left is turned back into a content position by adding the left and
    // top border widths.
    if (place != frame)
        window.setTopLeftPosition (place.getX() + frameSize->getLeft(), place.getY() + frameSize->getTop());
}
}
