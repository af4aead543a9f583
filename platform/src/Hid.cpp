#include "HidBackends.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace platform::hid
{
namespace
{
thread_local std::string openError;
}

bool Handle::setNumInputBuffers (int count)
{
    // The HID class driver accepts between 2 and 512 buffers; keep the same bounds.
    if (count < 2 || count > 512)
        return false;

    numInputBuffers = count;
    return true;
}

std::vector<InterfaceInfo> enumerateInterfaces()
{
    auto all = detail::enumerateVirtualBus();
    auto raw = detail::enumerateHidraw();
    all.insert (all.end(), raw.begin(), raw.end());
    return all;
}

std::unique_ptr<Handle> open (const std::string& path)
{
    openError.clear();

    if (detail::isHidrawPath (path))
        return detail::openHidraw (path);

    return detail::openVirtual (path);
}

std::string lastOpenError()
{
    return openError;
}

std::string matchText (std::uint16_t vendorId, std::uint16_t productId)
{
    char text[32];
    std::snprintf (text, sizeof (text), "vid_%04x&pid_%04x", vendorId, productId);
    return text;
}

std::string virtualBusFolder()
{
    if (const char* bus = std::getenv ("VANT_HID_BUS"); bus != nullptr && *bus != 0)
        return virtualBusFolder (bus);

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
        return virtualBusFolder (std::string (runtime) + "/vant-hid");

    return virtualBusFolder ("/tmp/vant-hid-" + std::to_string (getuid()));
}

std::string virtualBusFolder (const std::string& spelling)
{
    // Hosts find a device by the path its socket was bound to, as the kernel lists it, so every
    // process must spell a folder alike: absolute, without "." or doubled or trailing separators.
    std::error_code ignored;
    auto folder = std::filesystem::absolute (spelling, ignored).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    std::filesystem::create_directories (folder, ignored);
    return folder;
}

namespace detail
{
void setLastOpenError (std::string text)
{
    openError = std::move (text);
}

IoResult waitForFd (int fd, short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));

    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        pollfd pfd { fd, events, 0 };
        const int n = ::poll (&pfd, 1, static_cast<int> (std::max<long long> (0, left)));

        // A device that went away fails at once, even with reports still queued.
        if (n > 0)
            return (pfd.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0 ? IoResult::failed : IoResult::done;
        if (n == 0)
            return IoResult::timedOut;
        if (errno != EINTR)
            return IoResult::failed;
    }
}

int duplicateFd (int fd)
{
    return ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
}
} // namespace detail
} // namespace platform::hid
