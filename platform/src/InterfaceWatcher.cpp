/*
 * Enumerates every intervalMs on a thread of its own and reports interfaces whose path appeared or
 * vanished since the previous list. The constructor takes the first list before the thread starts,
 * so interfaces present then never come as arrivals. The destructor sets stopping and wakes the
 * thread, which ends at its next wait.
 */
#include "platform/Hid.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::hid
{
// Polls the enumeration and reports the difference by path: simple, and the same for both backends.
struct InterfaceWatcher::Impl
{
    Impl (Callback cb, int interval) : callback (std::move (cb)), intervalMs (interval)
    {
        for (auto& info : enumerateInterfaces())
            known.push_back (std::move (info));

        thread = std::thread ([this] { run(); });
    }

    ~Impl()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void run()
    {
        std::unique_lock<std::mutex> guard (lock);
        // wait_for gives true only once stopping is set, so each timeout without it runs one pass.
        while (! wake.wait_for (guard, std::chrono::milliseconds (intervalMs), [this] { return stopping; }))
        {
            // The lock is dropped while enumerating and calling back, so the destructor can set
            // stopping meanwhile. The callback runs on this thread, with removals reported before
            // arrivals.
            guard.unlock();
            auto now = enumerateInterfaces();

            for (const auto& old : known)
                if (! contains (now, old.path))
                    callback (Change::removed, old);
            for (const auto& info : now)
                if (! contains (known, info.path))
                    callback (Change::arrived, info);

            known = std::move (now);
            guard.lock();
        }
    }

    static bool contains (const std::vector<InterfaceInfo>& list, const std::string& path)
    {
        for (const auto& info : list)
            if (info.path == path)
                return true;
        return false;
    }

    Callback callback;
    const int intervalMs;
    std::vector<InterfaceInfo> known;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

InterfaceWatcher::InterfaceWatcher (Callback callback, int pollIntervalMs)
    : impl (std::make_unique<Impl> (std::move (callback), pollIntervalMs))
{
}

InterfaceWatcher::~InterfaceWatcher() = default;
} // namespace platform::hid
