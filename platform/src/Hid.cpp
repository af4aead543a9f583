#include "HidBackends.h"
#include "InterfaceListCache.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace platform::hid
{
namespace
{
thread_local std::string openError;
thread_local bool openRefused = false;

std::string busFolderSpelling()
{
    if (const char* bus = std::getenv ("VANT_HID_BUS"); bus != nullptr && *bus != 0)
        return bus;

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
        return std::string (runtime) + "/vant-hid";

    return "/tmp/vant-hid-" + std::to_string (getuid());
}

std::string normalFolder (const std::string& spelling)
{
    std::error_code ignored;
    auto folder = std::filesystem::absolute (spelling, ignored).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The bus folder as virtualBusFolder() names it, without creating it: a folder that is not there
// holds no interface.
std::string enumeratedBusFolder()
{
    // Normalising the same spelling on every probe is wasted work; a relative spelling depends
    // on the working folder, so only an absolute one is remembered.
    static std::mutex lock;
    static std::string lastSpelling, lastFolder;

    const auto spelling = busFolderSpelling();
    if (spelling.front() != '/')
        return normalFolder (spelling);

    const std::lock_guard<std::mutex> guard (lock);
    if (spelling != lastSpelling)
    {
        lastFolder = normalFolder (spelling);
        lastSpelling = spelling;
    }
    return lastFolder;
}
} // namespace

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
    return enumerateInterfaces ({});
}

std::vector<InterfaceInfo> enumerateInterfaces (const std::string& matchText)
{
    const auto busFolder = enumeratedBusFolder();

    return detail::InterfaceListCache::shared().get (busFolder, matchText, [&] (bool& keep)
    {
        auto all = detail::enumerateVirtualBus (busFolder, matchText, keep);
        // An entry passed over is looked at again by the next enumeration, not kept out of it.
        auto raw = detail::enumerateHidraw (matchText, keep);
        all.insert (all.end(), raw.begin(), raw.end());
        return all;
    });
}

std::unique_ptr<Handle> open (const std::string& path)
{
    openError.clear();
    openRefused = false;

    if (detail::isHidrawPath (path))
        return detail::openHidraw (path);

    return detail::openVirtual (path);
}

std::string lastOpenError()
{
    return openError;
}

bool lastOpenWasRefused()
{
    return openRefused;
}

std::string matchText (std::uint16_t vendorId, std::uint16_t productId)
{
    // Formatted by hand: the connection thread asks for it on every probe.
    std::string text = "vid_0000&pid_0000";
    for (int digit = 0; digit < 4; ++digit)
    {
        const int shift = 12 - 4 * digit;
        text[4 + (size_t) digit] = "0123456789abcdef"[(vendorId >> shift) & 0xF];
        text[13 + (size_t) digit] = "0123456789abcdef"[(productId >> shift) & 0xF];
    }
    return text;
}

std::string virtualBusFolder()
{
    return virtualBusFolder (busFolderSpelling());
}

std::string virtualBusFolder (const std::string& spelling)
{
    // Hosts find a device by the path its socket was bound to, as the kernel lists it, so every
    // process must spell a folder alike: absolute, without "." or doubled or trailing separators.
    auto folder = normalFolder (spelling);
    std::error_code ignored;
    std::filesystem::create_directories (folder, ignored);
    return folder;
}

bool pathMatches (const std::string& path, const std::string& matchText)
{
    if (matchText.empty())
        return true;

    std::string lower (path);
    std::transform (lower.begin(), lower.end(), lower.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return lower.find (matchText) != std::string::npos;
}

namespace detail
{
void setLastOpenError (std::string text, bool refused)
{
    openError = std::move (text);
    openRefused = refused;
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
