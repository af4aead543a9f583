#pragma once

// A FIFO where a file is expected, and a bound on any wait for it: a reader that opened it and
// still waits after the grace period is handed an end of file (the guard opens the FIFO for
// writing and closes it again), so a test of code that waits fails instead of hanging.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class GuardedFifo
{
public:
    explicit GuardedFifo (std::string fifoPath, std::chrono::milliseconds grace = std::chrono::seconds (5))
        : path (std::move (fifoPath)), made (::mkfifo (path.c_str(), 0644) == 0)
    {
        guard = std::thread ([this, grace]
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (stopped.wait_for (lock, grace, [this] { return stop; }))
                return;

            // From here on, every reader that shows up is let go at once.
            while (! stopped.wait_for (lock, std::chrono::milliseconds (20), [this] { return stop; }))
            {
                const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                {
                    released = true;
                    ::close (fd);
                }
            }
        });
    }

    ~GuardedFifo()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stop = true;
        }
        stopped.notify_all();
        guard.join();
    }

    GuardedFifo (const GuardedFifo&) = delete;
    GuardedFifo& operator= (const GuardedFifo&) = delete;

    const std::string& getPath() const noexcept { return path; }
    bool wasMade() const noexcept { return made; }

    /** Whether a reader waited on the FIFO past the grace period and had to be let go. */
    bool readerWasReleased() const noexcept { return released; }

private:
    std::string path;
    bool made;
    std::atomic<bool> released { false };
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    std::thread guard;
};
