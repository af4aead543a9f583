/*
 * Runs the radio-module stack on a thread of its own: run() installs the manager's hooks, starts
 * the stack and loops, waking on a notify or at the stack's next due time, and posts a call to the
 * message thread for each set event. The handle list, under its mutex, is shared by this loop, the
 * register calls and the posted calls.
 */
#include "engine/RadioHidDeviceThread.h"

#include "engine/RadioDeviceManager.h"
#include "engine/radio/GfRuntime.h"

#include <juce_events/juce_events.h>

#include <algorithm>

RadioHidDeviceThread::RadioHidDeviceThread (RadioDeviceManager& manager)
    : juce::Thread ("Radio HID Device Thread"), owner (manager),
      orvUpdater ([&manager] (int version) { manager.versionConfirmed (version); })
{
}

RadioHidDeviceThread::~RadioHidDeviceThread()
{
    // run() uses the driver, fwu and the other members, which are destroyed only after this body,
    // so the loop must have ended first.
    stopThread (500);
}

void RadioHidDeviceThread::registerWaitHandle (GfEvent& event, std::function<void()> callback)
{
    {
        std::lock_guard<std::mutex> guard (handles->lock);
        if (handles->list.size() < maxWaitHandles)
        {
            handles->list.push_back ({ &event, std::move (callback) });
            event.setWakeUp ([this] { notify(); });
        }
    }
    // The list changed (or was full): the wait starts again with what is registered now.
    notify();
}

void RadioHidDeviceThread::unregisterWaitHandle (GfEvent& event)
{
    {
        std::lock_guard<std::mutex> guard (handles->lock);
        auto& list = handles->list;
        const auto at = std::find_if (list.begin(), list.end(), [&] (const Handle& h) { return h.event == &event; });
        if (at != list.end())
        {
            event.setWakeUp (nullptr);
            list.erase (at);
        }
    }
    notify();
}

void RadioHidDeviceThread::run()
{
    auto& manager = owner;
    gfSetStateHook ([&manager] (int state) { manager.stackStateChanged (state); });
    gfSetTimerHook ([&manager] (int nextDue) { manager.stackTimerChanged (nextDue); });
    fwu.setComponentStatusHook ([&manager] (std::uint8_t status) { manager.fwuComponentStatus (status); });
    fwu.setStatusHook ([&manager] (GfFwu& engine, const GfFwu::Device& device) { manager.engineStatus (engine, device); });
    fwu.setProgressHook ([&manager] (GfFwu& engine, const GfFwu::Device& device) { manager.engineProgress (engine, device); });

    gfStart ({ &driver, &apiTrace, &fwu, &orvUpdater });
    gfDispatch();

    while (! threadShouldExit())
    {
        const int due = gfNextDue();
        // Bounded to 100 ms: no due time (negative) waits 100, a due of 30 waits 30, one of 250
        // waits 100, so the exit flag is seen soon.
        wait (due < 0 ? 100 : std::min (due, 100));

        std::vector<GfEvent*> signalled;
        {
            std::lock_guard<std::mutex> guard (handles->lock);
            for (const auto& h : handles->list)
                if (h.event->isSet())
                    signalled.push_back (h.event);
        }

        for (auto* event : signalled)
        {
            // The driver's events are manual-reset: cleared here, handled on the message thread.
            event->reset();
            // The callback is looked up when the call runs, so an unregistered handle or a
            // vanished thread gives no call; it runs after the lock is released, so it may
            // register or unregister handles without deadlocking.
            juce::MessageManager::callAsync ([weakHandles = std::weak_ptr<Handles> (handles), event] {
                std::function<void()> callback;
                if (auto shared = weakHandles.lock())
                {
                    std::lock_guard<std::mutex> guard (shared->lock);
                    for (const auto& h : shared->list)
                        if (h.event == event)
                            callback = h.callback;
                }
                if (callback)
                    callback();
            });
        }
    }

    gfStop();
    gfSetStateHook (nullptr);
    gfSetTimerHook (nullptr);
}
