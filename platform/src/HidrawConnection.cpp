#include "HidrawConnection.h"
#include "HidBackends.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::hid::detail
{
namespace
{
// The kernel's largest report (HID_MAX_BUFFER_SIZE), and a byte for the id hidraw leaves out of
// unnumbered reports.
constexpr std::size_t maxReportBytes = 16384;
} // namespace

HidrawConnection::HidrawConnection (int fdToOwn, std::map<int, int> lengths, bool numbered)
    : fd (fdToOwn),
      wakeFd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC)),
      outputLengths (std::move (lengths)),
      inputNumbered (numbered),
      readBuffer (maxReportBytes + 1, 0)
{
    if (wakeFd < 0)
        gone = true;
    else
        reader = std::thread ([this] { readWithoutPause(); });
}

HidrawConnection::~HidrawConnection()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();

    if (reader.joinable())
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
        reader.join();
    }

    if (wakeFd >= 0)
        ::close (wakeFd);
    ::close (fd);
}

void HidrawConnection::readWithoutPause()
{
    for (;;)
    {
        {
            // With the queue full, newer reports wait in the kernel (which drops what it cannot
            // hold) until a reader makes room.
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return stopping || gone || queue.size() < maxQueuedReports; });
            if (stopping || gone)
                return;
        }

        pollfd fds[] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0 && errno != EINTR)
            fds[0].revents = POLLERR;
        if (fds[1].revents != 0)
            return;

        const std::lock_guard<std::mutex> guard (lock);
        if ((fds[0].revents & POLLIN) != 0)
            takeWhatIsWaiting();
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            gone = true;
        changed.notify_all();
    }
}

void HidrawConnection::takeWhatIsWaiting()
{
    // Unnumbered reports come without an id byte; they get the 0 that Windows puts first.
    const std::size_t offset = inputNumbered ? 0 : 1;
    readBuffer[0] = 0;

    while (! gone && queue.size() < maxQueuedReports)
    {
        const auto got = ::read (fd, readBuffer.data() + offset, readBuffer.size() - offset);
        if (got > 0)
        {
            queue.emplace_back (readBuffer.begin(), readBuffer.begin() + static_cast<std::ptrdiff_t> (offset) + got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;

        // The end of the file, or an error other than an empty node: the device went away.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            gone = true;
        return;
    }
}

IoResult HidrawConnection::read (std::uint8_t* buffer, std::size_t length, int timeoutMs, std::size_t* bytesRead)
{
    if (length == 0)
        return IoResult::failed;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    std::unique_lock<std::mutex> guard (lock);

    // What the kernel holds and the reading thread has not taken yet counts as arrived, so that a
    // read without a wait empties everything that came before it.
    if (queue.empty() && ! gone)
        takeWhatIsWaiting();

    changed.wait_until (guard, deadline, [this] { return gone || ! queue.empty(); });

    // A device that went away fails at once, even with reports still queued.
    if (gone)
        return IoResult::failed;
    if (queue.empty())
        return IoResult::timedOut;

    const auto& report = queue.front();
    const auto n = std::min (length, report.size());
    std::memcpy (buffer, report.data(), n);
    if (bytesRead != nullptr)
        *bytesRead = n;

    queue.pop_front();
    changed.notify_all();
    return IoResult::done;
}

IoResult HidrawConnection::write (const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    if (length == 0)
        return IoResult::failed;

    {
        const std::lock_guard<std::mutex> guard (lock);
        if (gone)
            return IoResult::failed;
    }

    // hidraw sends the whole buffer, and a device may take a report only at its declared length:
    // a declared id goes out at its own length, cut from the padded buffer or filled with zeros.
    std::vector<std::uint8_t> report (data, data + length);
    if (const auto declared = outputLengths.find (data[0]); declared != outputLengths.end())
        report.resize (static_cast<std::size_t> (declared->second), 0);

    if (const auto ready = waitForFd (fd, POLLOUT, timeoutMs); ready != IoResult::done)
        return ready;

    const auto written = ::write (fd, report.data(), report.size());
    if (written == static_cast<ssize_t> (report.size()))
        return IoResult::done;
    return (written < 0 && errno == EAGAIN) ? IoResult::timedOut : IoResult::failed;
}
} // namespace platform::hid::detail
