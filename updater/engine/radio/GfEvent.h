#pragma once

#include <functional>
#include <mutex>

/** A manual-reset event of the radio-module stack: set by one thread, watched by the stack's wait
    host, reset by whoever handles it. */
class GfEvent
{
public:
    void set();
    void reset();
    bool isSet() const;

    /** Runs on every set, on the setting thread, outside the event's lock: the wait host's wake-up.
        Empty: nobody is woken. */
    void setWakeUp (std::function<void()> wakeUp);

private:
    mutable std::mutex lock;
    bool signalled = false;
    std::function<void()> wake;
};
