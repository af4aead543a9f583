#pragma once

#include "engine/radio/GfEvent.h"
#include "engine/radio/GfRuntime.h"
#include "engine/radio/GfWaitHost.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace radiotest
{
/** Plays the stack's event thread and the thread the stack's work runs on, in one: starts the
    stack, runs the callback of every registered event that is set and gfDispatch when a timer is
    due, and stops the stack when asked. Records every state the state hook hears. */
class StackLoop : public GfWaitHost
{
public:
    ~StackLoop() override { stop(); }

    void start (std::vector<GfDescriptor*> registry)
    {
        gfSetStateHook ([this] (int state) {
            std::lock_guard<std::mutex> guard (lock);
            stateLog.push_back (state);
        });
        gfSetTimerHook ([this] (int due) {
            {
                std::lock_guard<std::mutex> guard (lock);
                nextDue = due;
            }
            wake.notify_all();
        });
        thread = std::thread ([this, registry] { run (registry); });
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        gfSetStateHook (nullptr);
        gfSetTimerHook (nullptr);
    }

    std::vector<int> states() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return stateLog;
    }

    int lastState() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return stateLog.empty() ? -1 : stateLog.back();
    }

    void registerWaitHandle (GfEvent& event, std::function<void()> callback) override
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            handles.push_back ({ &event, std::move (callback) });
        }
        // The lock is passed through so that the loop cannot miss the wake-up between its look at
        // the events and its wait.
        event.setWakeUp ([this] {
            { std::lock_guard<std::mutex> passing (lock); }
            wake.notify_all();
        });
        wake.notify_all();
    }

    void unregisterWaitHandle (GfEvent& event) override
    {
        event.setWakeUp (nullptr);
        std::lock_guard<std::mutex> guard (lock);
        handles.erase (std::remove_if (handles.begin(), handles.end(), [&] (const Handle& h) { return h.event == &event; }),
                       handles.end());
    }

private:
    struct Handle
    {
        GfEvent* event;
        std::function<void()> callback;
    };

    bool anySet() const
    {
        return std::any_of (handles.begin(), handles.end(), [] (const Handle& h) { return h.event->isSet(); });
    }

    void run (const std::vector<GfDescriptor*>& registry)
    {
        gfStart (registry);
        gfDispatch();

        std::unique_lock<std::mutex> guard (lock);
        while (! stopping)
        {
            const int waitMs = nextDue < 0 ? 100 : std::min (nextDue, 100);
            wake.wait_for (guard, std::chrono::milliseconds (waitMs), [this] { return stopping || anySet() || nextDue == 0; });
            if (stopping)
                break;

            std::vector<std::function<void()>> due;
            for (auto& h : handles)
                if (h.event->isSet())
                {
                    h.event->reset();
                    due.push_back (h.callback);
                }
            guard.unlock();
            for (auto& callback : due)
                callback();
            gfDispatch();
            guard.lock();
        }
        guard.unlock();
        gfStop();
    }

    mutable std::mutex lock;
    std::condition_variable wake;
    std::vector<Handle> handles;
    std::vector<int> stateLog;
    int nextDue = -1;
    bool stopping = false;
    std::thread thread;
};
} // namespace radiotest
