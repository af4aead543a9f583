/*
 * Runs the stack's life cycle over the one shared runtime state. gfStart sorts the registry's
 * entries into traces, components and drivers by base class name and priority, builds the
 * primitive index, initialises everything and waits in gfStateWaiting. A driver's presence report
 * moves the stack to gfStateStarting and starts the components one by one. A pending start pauses
 * the sequence until gfComponentStarted or the sequence timer, and a failed start stops all
 * components and retries later on the same timer. gfStop stops and exits every entry and must come
 * before another gfStart.
 */
#include "engine/radio/GfRuntimeState.h"

#include "engine/radio/GfTrace.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace gfdetail
{
Runtime& rt()
{
    // A function-local static is constructed once, on the first call, and that construction is
    // thread-safe in C++11.
    static Runtime runtime;
    return runtime;
}

std::uint32_t now()
{
    // A tick source, once set, replaces the steady clock entirely.
    if (rt().tickSource)
        return rt().tickSource();
    using namespace std::chrono;
    // The count is cut to 32 bits, so the tick wraps after 2^32 ms, about 49.7 days. Timer code
    // subtracts ticks as unsigned values, which stays right across a wrap.
    return static_cast<std::uint32_t> (duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count());
}

void setState (int state)
{
    rt().state = state;
    // The hook hears every call, even one that sets the state it already had.
    if (rt().stateHook)
        rt().stateHook (state);
}

void tellTimerHook()
{
    // The hook hears nextDue as it stands, which may be -1 or 0 as well as a positive delay.
    if (rt().timerHook)
        rt().timerHook (rt().nextDue);
}
} // namespace gfdetail

using namespace gfdetail;

namespace
{
bool isBaseName (const std::string& name)
{
    // A derived class using a base name is only traced; it is still sorted by its baseClassName.
    return name == gfDriverBaseName || name == gfTraceBaseName || name == gfComponentBaseName;
}

void runStopSequence()
{
    gfTrace ("Running stop sequence.");
    // Every component is stopped and told RSS_STALLED, in priority order, whether or not its start
    // was reached.
    for (auto* component : rt().components)
    {
        gfTrace ("Stopping %s.", component->className.c_str());
        component->stop();
        component->statusHook (RSS_STALLED);
    }
    gfTrace ("Stop completed.");
}

void traceStartResult (const GfDescriptor& component, std::uint8_t status)
{
    gfTrace ("Start %s returned 0x%X=%s.", component.className.c_str(), status, gfStatusName (status));
}

// A start that failed stops everything again and retries the whole sequence later, at once after
// a reset.
void startFailed (std::uint8_t status)
{
    runStopSequence();
    // After RSS_RESET the retry comes 1 ms later, and after any other failure 5000 ms later. The
    // state stays gfStateStarting, so sequenceTimerExpired finds no pending component and starts
    // again from the first component.
    gfTimerStart (rt().sequenceTimer, status == RSS_RESET ? 1 : 5000);
}

// Starts components from index first onward. RSS_PENDING parks the sequence with a 30000 ms
// timeout, RSS_SUCCESS goes on to the next component, and anything else stops everything. Only a
// run through the last component reaches gfStateRunning.
void runStartSequenceFrom (std::size_t first)
{
    auto& r = rt();
    for (auto i = first; i < r.components.size(); ++i)
    {
        auto* component = r.components[i];
        gfTrace ("Starting %s.", component->className.c_str());
        const auto status = component->start();

        if (status == RSS_PENDING)
        {
            // gfComponentStarted accepts a result only from this component.
            r.pending = component;
            gfTimerStart (r.sequenceTimer, 30000);
            return;
        }

        traceStartResult (*component, status);
        if (status != RSS_SUCCESS)
            return startFailed (status);
        component->statusHook (RSS_SUCCESS);
    }

    gfTrace ("Start completed.");
    setState (gfStateRunning);
}

void runStartSequence()
{
    gfTrace ("Running start sequence.");
    runStartSequenceFrom (0);
}

void sequenceTimerExpired()
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    // A device absence or gfStop may have ended the start before the timer fired.
    if (rt().state != gfStateStarting)
        return;

    // pending is cleared first, so a late gfComponentStarted from that component is ignored.
    if (auto* late = std::exchange (rt().pending, nullptr))
    {
        gfTrace ("Error: Start timeout for %s.", late->className.c_str());
        runStopSequence();
        gfTimerStart (rt().sequenceTimer, 5000);
        return;
    }
    runStartSequence();
}
}

std::recursive_mutex& gfLock()
{
    return rt().lock;
}

void gfSetStateHook (std::function<void (int)> hook)
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    rt().stateHook = std::move (hook);
}

void gfSetTimerHook (std::function<void (int)> hook)
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    rt().timerHook = std::move (hook);
}

void gfSetTickSource (std::function<std::uint32_t()> tick)
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    rt().tickSource = std::move (tick);
}

int gfState()
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    return rt().state;
}

int gfNextDue()
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    return rt().nextDue;
}

GfDescriptor* gfActiveDriver()
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    return rt().activeDriver;
}

void gfStart (const std::vector<GfDescriptor*>& registry)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);
    // A second gfStart while the stack is not stopped does nothing.
    if (r.state != gfStateStopped)
        return;

    r.running.clear();
    // Resetting lastTick makes the first timers count from this moment.
    r.lastTick = now();
    r.nextDue = 0;
    r.traces.clear();
    r.components.clear();
    r.drivers.clear();
    r.pending = nullptr;
    r.activeDriver = nullptr;
    // The sequence timer belongs to no component, hence the null owner.
    gfTimerInit (r.sequenceTimer, "SEQ", sequenceTimerExpired, nullptr);

    for (auto* entry : registry)
    {
        if (isBaseName (entry->className))
            gfTrace ("Error: Derived class uses name of base class \"%s\"", entry->className.c_str());

        if (entry->baseClassName == gfTraceBaseName)
            r.traces.push_back (entry);
        else if (entry->baseClassName == gfComponentBaseName)
            r.components.push_back (entry);
        else if (entry->baseClassName == gfDriverBaseName)
            r.drivers.push_back (entry);
        else
            gfTrace ("Error: Unknown base class \"%s\" for derived class \"%s\"", entry->baseClassName.c_str(),
                     entry->className.c_str());
    }

    // A lower priority value sorts first, and equal priorities keep registry order.
    for (auto* list : { &r.traces, &r.components, &r.drivers })
        std::stable_sort (list->begin(), list->end(),
                          [] (const GfDescriptor* a, const GfDescriptor* b) { return a->priority < b->priority; });

    r.index.clear();
    for (auto* component : r.components)
        for (auto& subscription : component->subscriptions())
            if (subscription.handler)
                r.index.push_back ({ subscription.primitive, std::move (subscription), component });
    std::stable_sort (r.index.begin(), r.index.end(),
                      [] (const IndexEntry& a, const IndexEntry& b) { return a.primitive < b.primitive; });

    // Traces are initialised before components, and drivers come last, after the state is already
    // gfStateWaiting. A driver's presence report can then begin the start sequence.
    setState (gfStateInitialising);
    for (auto* trace : r.traces)
        trace->init();
    for (auto* component : r.components)
        component->init();
    setState (gfStateWaiting);

    // Without drivers the stack is only traced and stays waiting; no module can ever be reported.
    if (r.drivers.empty())
        gfTrace ("Error: No target interface driver found.");
    for (auto* driver : r.drivers)
        driver->init();
}

void gfStop()
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);
    if (r.state == gfStateStopped)
        return;

    // The sequence timer stops first, so no retry or timeout fires during the stop.
    gfTimerStop (r.sequenceTimer);
    // Components are stopped only if their start had begun.
    if (r.state == gfStateStarting || r.state == gfStateRunning)
        runStopSequence();
    setState (gfStateStopping);

    // Each list is emptied before its entries exit, so re-entrant calls see it empty. Traces exit
    // last, so they still hear mails sent while components and drivers exit.
    for (auto* list : { &r.components, &r.drivers, &r.traces })
    {
        const auto entries = std::exchange (*list, {});
        for (auto* entry : entries)
            entry->exit();
    }

    // Timers of the entries just exited must not be reached by a later dispatch.
    r.running.clear();
    r.index.clear();
    r.pending = nullptr;
    r.activeDriver = nullptr;
    setState (gfStateStopped);
}

void gfDriverState (GfDescriptor& driver, int kind)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);
    if (r.state == gfStateStopped)
        return;

    if (kind == gfDevicePresent)
    {
        // While one driver is active, presence reports from other drivers are ignored. The active
        // driver may report again.
        if (r.activeDriver != nullptr && r.activeDriver != &driver)
            return;
        if (driver.swapsByteOrder())
        {
            gfTrace ("Device endian mismatch.");
            return;
        }

        gfTrace ("%s device present.", driver.className.c_str());
        r.activeDriver = &driver;
        // Only from gfStateWaiting does presence begin the start sequence; when starting or
        // running it just keeps the active driver.
        if (r.state == gfStateWaiting)
        {
            setState (gfStateStarting);
            runStartSequence();
        }
    }
    else if (kind == gfDeviceAbsent && r.activeDriver == &driver)
    {
        gfTrace ("%s device absent.", driver.className.c_str());
        // Dropping pending means a late gfComponentStarted is ignored. The stack returns to
        // waiting for the next module. The active driver is cleared in every state.
        if (r.state == gfStateStarting || r.state == gfStateRunning)
        {
            gfTimerStop (r.sequenceTimer);
            r.pending = nullptr;
            runStopSequence();
            setState (gfStateWaiting);
        }
        r.activeDriver = nullptr;
    }
    else if (kind == gfEnumerationComplete && r.state == gfStateWaiting)
    {
        // The state does not change, but the state hook hears gfStateWaiting once more.
        setState (gfStateWaiting);
    }
}

void gfComponentStarted (GfDescriptor& component, std::uint8_t status)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);
    // Reports from any component other than the pending one, or outside a start, are ignored.
    if (r.state != gfStateStarting || r.pending != &component)
        return;

    r.pending = nullptr;
    gfTimerStop (r.sequenceTimer);
    traceStartResult (component, status);
    if (status != RSS_SUCCESS)
        return startFailed (status);

    component.statusHook (RSS_SUCCESS);
    // The pending component was found in the list, so the sequence resumes right after it: index 2
    // resumes at 3.
    const auto at = std::find (r.components.begin(), r.components.end(), &component);
    runStartSequenceFrom (static_cast<std::size_t> (at - r.components.begin()) + 1);
}
