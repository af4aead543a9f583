/*
 * Keeps a flag guarded by a mutex; set copies the wake-up callback under the lock, then calls it
 * after the lock is released.
 */
#include "engine/radio/GfEvent.h"

void GfEvent::set()
{
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> guard (lock);
        signalled = true;
        // The copy lets the wake-up run unlocked, so it can call isSet or reset without
        // deadlocking.
        wakeUp = wake;
    }
    if (wakeUp)
        wakeUp();
}

void GfEvent::reset()
{
    std::lock_guard<std::mutex> guard (lock);
    signalled = false;
}

bool GfEvent::isSet() const
{
    std::lock_guard<std::mutex> guard (lock);
    return signalled;
}

void GfEvent::setWakeUp (std::function<void()> wakeUp)
{
    std::lock_guard<std::mutex> guard (lock);
    wake = std::move (wakeUp);
}
