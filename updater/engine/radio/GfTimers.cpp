/*
 * Runs software timers on the millisecond tick. Started timers sit in the running list with their
 * remaining time counted from lastTick. gfDispatch subtracts the time elapsed since then, sets
 * aside expired timers, recomputes nextDue and then runs each callback under the lock on its own.
 * gfTimerStart may bring nextDue forward and tell the timer hook. The host is expected to call
 * gfDispatch once nextDue has passed.
 */
#include "engine/radio/GfRuntimeState.h"

#include <algorithm>
#include <cstring>

using namespace gfdetail;

namespace
{
void unlinkTimer (GfTimer& timer)
{
    auto& list = rt().running;
    // Removing a timer that is not running does nothing, and a timer never appears twice in the
    // list.
    list.erase (std::remove (list.begin(), list.end(), &timer), list.end());
}
}

void gfTimerInit (GfTimer& timer, const char* name, std::function<void()> callback, GfDescriptor* owner)
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    // Re-initialising a running timer stops it.
    unlinkTimer (timer);
    // At most four characters are copied, and the fifth byte is never written, so it keeps the
    // zero it started with. A longer name keeps only its first four characters.
    std::strncpy (timer.name, name, sizeof (timer.name) - 1);
    timer.callback = std::move (callback);
    timer.owner = owner;
    timer.remaining = 0;
}

void gfTimerStart (GfTimer& timer, std::uint32_t milliseconds)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);

    // The next dispatch subtracts the time since the last one, which this timer has not waited.
    const auto due = milliseconds + (now() - r.lastTick);
    // Starting a 500 ms timer at tick 1300 with lastTick 1000 gives remaining 800. A dispatch at
    // 1800 then sees 800 elapsed and expires it, 500 ms after the start.
    timer.remaining = due;
    // A restarted timer moves to the end of the list with its new time.
    unlinkTimer (timer);
    r.running.push_back (&timer);

    // nextDue counts from lastTick. A value of -1 (none) or 0 is always replaced. The hook is told
    // only when the new value is earlier, capped at 0x7FFFFFFF.
    if (r.nextDue <= 0 || due < static_cast<std::uint32_t> (r.nextDue))
    {
        r.nextDue = static_cast<int> (std::min<std::uint32_t> (due, 0x7FFFFFFF));
        tellTimerHook();
    }
}

void gfTimerStop (GfTimer& timer)
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    unlinkTimer (timer);
}

void gfDispatch()
{
    auto& r = rt();
    std::vector<GfTimer*> expired;
    {
        std::lock_guard<std::recursive_mutex> guard (r.lock);
        if (r.state == gfStateStopped)
            return;

        const auto tick = now();
        const auto elapsed = tick - r.lastTick;
        // When no time has passed, no timer expires, and nextDue and lastTick stay as they were.
        if (elapsed != 0)
        {
            r.lastTick = tick;
            r.nextDue = -1;
            std::vector<GfTimer*> still;
            for (auto* timer : r.running)
            {
                // A timer expires once its remaining time is covered by the time elapsed, even if
                // it is overdue.
                if (timer->remaining == 0 || timer->remaining <= elapsed)
                {
                    timer->remaining = 0;
                    expired.push_back (timer);
                    continue;
                }
                timer->remaining -= elapsed;
                still.push_back (timer);
                // nextDue ends up as the smallest remaining time among the timers still running,
                // or -1 when none are.
                if (r.nextDue < 0 || timer->remaining < static_cast<std::uint32_t> (r.nextDue))
                    r.nextDue = static_cast<int> (std::min<std::uint32_t> (timer->remaining, 0x7FFFFFFF));
            }
            r.running = std::move (still);
        }
    }

    // Each callback takes the lock for itself only, so a callback may start or stop any timer.
    for (auto* timer : expired)
    {
        std::lock_guard<std::recursive_mutex> guard (r.lock);
        // An earlier callback may have stopped the stack, so the state is checked again before
        // each callback.
        if (r.state != gfStateStopped && timer->callback)
            timer->callback();
    }

    std::lock_guard<std::recursive_mutex> guard (r.lock);
    // The hook hears nextDue after the callbacks, which may have started new timers.
    tellTimerHook();
}
