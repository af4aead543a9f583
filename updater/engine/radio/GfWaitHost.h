#pragma once

#include <functional>

class GfEvent;

/** The thread that waits on the radio-module stack's events: when a registered event is set, it
    resets it and has the callback run where the stack's work runs. */
class GfWaitHost
{
public:
    virtual ~GfWaitHost() = default;

    virtual void registerWaitHandle (GfEvent& event, std::function<void()> callback) = 0;
    virtual void unregisterWaitHandle (GfEvent& event) = 0;
};
