#pragma once

// A FIFO in the place of a file, for tests of code that must never wait on one. Code that opens it
// to read would wait for a writer for ever; the watch keeps such a test from hanging, and lets it
// fail instead.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
/** Makes a FIFO at path and watches it until this object goes. Once patience has run out, the watch
    opens the FIFO for writing and closes it again, every tenth of a second: that ends an open that
    waits for a writer, and a read then finds the FIFO's end. A correct test never needs it:
    released() tells whether it did. */
class WatchedFifo
{
public:
    explicit WatchedFifo (std::string fifoPath, std::chrono::milliseconds patience = std::chrono::seconds (10))
        : path (std::move (fifoPath)),
          made (::mkfifo (path.c_str(), 0600) == 0),
          watch ([this, patience] { run (patience); })
    {
    }

    ~WatchedFifo()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        wake.notify_all();
        watch.join();
    }

    const std::string& getPath() const noexcept { return path; }
    bool wasMade() const noexcept { return made; }

    /** Whether something waited on the FIFO and had to be let go. */
    bool released() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return releases > 0;
    }

    WatchedFifo (const WatchedFifo&) = delete;
    WatchedFifo& operator= (const WatchedFifo&) = delete;

private:
    void run (std::chrono::milliseconds patience)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (wake.wait_for (lock, patience, [this] { return stopping; }))
            return;

        while (! wake.wait_for (lock, std::chrono::milliseconds (100), [this] { return stopping; }))
        {
            // Without a reader waiting this fails at once (ENXIO) and nothing happens.
            if (const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            {
                ::close (fd);
                ++releases;
            }
        }
    }

    const std::string path;
    const bool made;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    int releases = 0;
    std::thread watch;
};
} // namespace testsupport
