/*
 * Runs a thread of its own that turns HID interface changes into Events, delivered in order
 * through report. run starts a watcher whose callback only queues changes under lock. It then
 * enumerates the present interfaces and reports enumerationComplete, and then handles the queued
 * changes without holding the lock. arrived opens matching interfaces and keeps them in opened by
 * path, so that removed can report the same handle id. stop sets stopping, wakes the thread and
 * joins it, after which run drops the watcher and every handle.
 */
#include "engine/radio/HidNot.h"

#include "engine/radio/GfTrace.h"

#include <cerrno>
#include <system_error>

HidNot::HidNot (std::function<void (Event)> onEvent, int pollIntervalMs)
    : report (std::move (onEvent)), pollMs (pollIntervalMs)
{
}

HidNot::~HidNot()
{
    stop();
}

int HidNot::start()
{
    // Cleared so that an object stopped earlier can start again; stop has already joined the
    // previous thread by then.
    stopping = false;
    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error& e)
    {
        // A thread error whose code value is 0 is still returned as failure (1), because 0 means
        // started.
        return e.code().value() != 0 ? e.code().value() : 1;
    }
    return 0;
}

void HidNot::stop()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void HidNot::run()
{
    using Change = platform::hid::InterfaceWatcher::Change;

    // The watcher comes first, so nothing that arrives during the first enumeration is missed; an
    // interface seen by both is known by its path the second time.
    auto watcher = std::make_unique<platform::hid::InterfaceWatcher> (
        [this] (Change change, const platform::hid::InterfaceInfo& info) {
            {
                std::lock_guard<std::mutex> guard (lock);
                changes.emplace_back (change, info);
            }
            wake.notify_all();
        },
        pollMs);

    for (const auto& info : platform::hid::enumerateInterfaces())
        arrived (info);

    Event done;
    done.kind = Event::enumerationComplete;
    report (std::move (done));

    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        wake.wait (guard, [this] { return stopping || ! changes.empty(); });
        if (stopping)
            break;

        const auto [change, info] = std::move (changes.front());
        changes.pop_front();
        // The lock is released while the change is handled, so the watcher can go on queueing and
        // report runs unlocked.
        guard.unlock();
        if (change == Change::arrived)
            arrived (info);
        else
            removed (info.path);
        guard.lock();
    }
    // Changes still queued when stopping are dropped unhandled.
    changes.clear();
    guard.unlock();

    watcher.reset();
    // Only this object's share of each handle goes here; an Event receiver that kept a handle's
    // shared_ptr keeps that handle open.
    opened.clear();
}

void HidNot::arrived (const platform::hid::InterfaceInfo& info)
{
    // A path already opened, for example one seen by both the watcher and the enumeration, is
    // skipped, and other usage pages are ignored without any event.
    if (opened.count (info.path) != 0 || info.usagePage != usagePage)
        return;

    Event event;
    event.vendorId = info.vendorId;
    event.productId = info.productId;
    event.releaseNumber = info.versionNumber;
    event.path = info.path;

    // errno is cleared so that a stale value is not reported; when open leaves it at 0, ENODEV is
    // reported instead.
    errno = 0;
    std::shared_ptr<platform::hid::Handle> handle = platform::hid::open (info.path);
    if (handle == nullptr)
    {
        const int code = errno != 0 ? errno : ENODEV;
        gfTrace ("HidNot: CreateFile(exclusive) failed 0x%X=%u [%s] %s", static_cast<unsigned> (code),
                 static_cast<unsigned> (code), info.path.c_str(), platform::hid::lastOpenError().c_str());
        event.kind = Event::error;
        event.errorCode = code;
        report (std::move (event));
        return;
    }

    // Ids start at 1 and are used only by successful opens.
    const int id = nextId++;
    opened[info.path] = { id, handle };
    event.kind = Event::arrival;
    event.handleId = id;
    event.handle = std::move (handle);
    report (std::move (event));
}

void HidNot::removed (const std::string& path)
{
    const auto found = opened.find (path);
    if (found == opened.end())
        return;

    Event event;
    event.kind = Event::removal;
    event.handleId = found->second.id;
    event.path = path;
    opened.erase (found);
    report (std::move (event));
}
