#include "engine/radio/GfRuntime.h"

#include "engine/radio/GfTrace.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace
{
struct IndexEntry
{
    std::uint16_t primitive;
    GfDescriptor::Subscription subscription;
    GfDescriptor* component;
};

struct Runtime
{
    std::recursive_mutex lock;
    int state = gfStateStopped;
    std::vector<GfDescriptor*> traces, components, drivers;
    std::vector<IndexEntry> index;
    GfDescriptor* activeDriver = nullptr;
    std::uint8_t sequence = 0;

    std::vector<GfTimer*> running;
    std::uint32_t lastTick = 0;
    int nextDue = 0;

    GfTimer sequenceTimer;
    GfDescriptor* pending = nullptr;   // the component whose start is still to complete

    std::function<void (int)> stateHook, timerHook;
    std::function<std::uint32_t()> tickSource;
};

Runtime& rt()
{
    static Runtime runtime;
    return runtime;
}

std::uint32_t now()
{
    if (rt().tickSource)
        return rt().tickSource();
    using namespace std::chrono;
    return static_cast<std::uint32_t> (duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count());
}

void setState (int state)
{
    rt().state = state;
    if (rt().stateHook)
        rt().stateHook (state);
}

void tellTimerHook()
{
    if (rt().timerHook)
        rt().timerHook (rt().nextDue);
}

bool isBaseName (const std::string& name)
{
    return name == gfDriverBaseName || name == gfTraceBaseName || name == gfComponentBaseName;
}

void runStopSequence()
{
    gfTrace ("Running stop sequence.");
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
    gfTimerStart (rt().sequenceTimer, status == RSS_RESET ? 1 : 5000);
}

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
    if (rt().state != gfStateStarting)
        return;

    if (auto* late = std::exchange (rt().pending, nullptr))
    {
        gfTrace ("Error: Start timeout for %s.", late->className.c_str());
        runStopSequence();
        gfTimerStart (rt().sequenceTimer, 5000);
        return;
    }
    runStartSequence();
}

void unlinkTimer (GfTimer& timer)
{
    auto& list = rt().running;
    list.erase (std::remove (list.begin(), list.end(), &timer), list.end());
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
    if (r.state != gfStateStopped)
        return;

    r.running.clear();
    r.lastTick = now();
    r.nextDue = 0;
    r.traces.clear();
    r.components.clear();
    r.drivers.clear();
    r.pending = nullptr;
    r.activeDriver = nullptr;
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

    setState (gfStateInitialising);
    for (auto* trace : r.traces)
        trace->init();
    for (auto* component : r.components)
        component->init();
    setState (gfStateWaiting);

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

    gfTimerStop (r.sequenceTimer);
    if (r.state == gfStateStarting || r.state == gfStateRunning)
        runStopSequence();
    setState (gfStateStopping);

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
        if (r.activeDriver != nullptr && r.activeDriver != &driver)
            return;
        if (driver.swapsByteOrder())
        {
            gfTrace ("Device endian mismatch.");
            return;
        }

        gfTrace ("%s device present.", driver.className.c_str());
        r.activeDriver = &driver;
        if (r.state == gfStateWaiting)
        {
            setState (gfStateStarting);
            runStartSequence();
        }
    }
    else if (kind == gfDeviceAbsent && r.activeDriver == &driver)
    {
        gfTrace ("%s device absent.", driver.className.c_str());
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
        setState (gfStateWaiting);
    }
}

void gfComponentStarted (GfDescriptor& component, std::uint8_t status)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);
    if (r.state != gfStateStarting || r.pending != &component)
        return;

    r.pending = nullptr;
    gfTimerStop (r.sequenceTimer);
    traceStartResult (component, status);
    if (status != RSS_SUCCESS)
        return startFailed (status);

    component.statusHook (RSS_SUCCESS);
    const auto at = std::find (r.components.begin(), r.components.end(), &component);
    runStartSequenceFrom (static_cast<std::size_t> (at - r.components.begin()) + 1);
}

//==============================================================================
std::unique_ptr<GfMail> gfAllocMail (std::uint8_t programId, std::uint16_t mailLength)
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);

    auto mail = std::make_unique<GfMail>();
    mail->mailLength = mailLength;
    mail->frame.assign (GfMail::frameHeaderSize + mailLength, 0);
    const auto size = static_cast<std::uint16_t> (mailLength + 3);
    mail->frame[0] = GfMail::dle;
    mail->frame[1] = static_cast<std::uint8_t> (size >> 8);
    mail->frame[2] = static_cast<std::uint8_t> (size);
    mail->frame[3] = static_cast<std::uint8_t> (++rt().sequence << 4);
    mail->frame[5] = programId;
    return mail;
}

void gfSendMail (std::unique_ptr<GfMail> mail)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);
    if (mail == nullptr)
        return;

    for (auto* trace : r.traces)
        trace->traceMail (true, mail->frame[5], mail->mail(), mail->mailLength);
    if (r.activeDriver != nullptr)
        r.activeDriver->send (*mail);
}

void gfReceiveMail (std::uint8_t programId, const std::uint8_t* mail, std::size_t length)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);

    for (auto* trace : r.traces)
        trace->traceMail (false, programId, mail, length);

    if (length < 2)
    {
        gfTrace ("Mail of %u bytes dropped: no primitive.", static_cast<unsigned> (length));
        return;
    }

    const auto primitive = static_cast<std::uint16_t> (mail[0] | mail[1] << 8);
    const auto [first, last] = std::equal_range (r.index.begin(), r.index.end(), IndexEntry { primitive, {}, nullptr },
                                                 [] (const IndexEntry& a, const IndexEntry& b) { return a.primitive < b.primitive; });

    // A handler may stop the stack (and empty the index), so the subscribers are taken first.
    const std::vector<IndexEntry> subscribers (first, last);
    for (const auto& entry : subscribers)
    {
        // Every field a handler reads must be inside the mail.
        if (length < entry.subscription.minimumLength)
        {
            gfTrace ("Short mail 0x%04X for %s dropped: %u of %u bytes.", primitive, entry.component->className.c_str(),
                     static_cast<unsigned> (length), static_cast<unsigned> (entry.subscription.minimumLength));
            continue;
        }
        entry.subscription.handler (mail, length);
    }
}

//==============================================================================
void gfTimerInit (GfTimer& timer, const char* name, std::function<void()> callback, GfDescriptor* owner)
{
    std::lock_guard<std::recursive_mutex> guard (rt().lock);
    unlinkTimer (timer);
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
    timer.remaining = due;
    unlinkTimer (timer);
    r.running.push_back (&timer);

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
        if (elapsed != 0)
        {
            r.lastTick = tick;
            r.nextDue = -1;
            std::vector<GfTimer*> still;
            for (auto* timer : r.running)
            {
                if (timer->remaining == 0 || timer->remaining <= elapsed)
                {
                    timer->remaining = 0;
                    expired.push_back (timer);
                    continue;
                }
                timer->remaining -= elapsed;
                still.push_back (timer);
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
        if (r.state != gfStateStopped && timer->callback)
            timer->callback();
    }

    std::lock_guard<std::recursive_mutex> guard (r.lock);
    tellTimerHook();
}
