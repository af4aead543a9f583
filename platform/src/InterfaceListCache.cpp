#include "InterfaceListCache.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::hid::detail
{
namespace
{
// What changes which interfaces exist or can be opened. Reads are not watched: enumerating reads
// the descriptors, and must not count as a change itself.
constexpr std::uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
                                       | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t busEvents = folderEvents | IN_MODIFY | IN_CLOSE_WRITE;

const char* const devFolder = "/dev";
const char* const hidrawPrefix = "hidraw";
} // namespace

InterfaceListCache::~InterfaceListCache()
{
    if (notifyFd >= 0)
        ::close (notifyFd);
}

InterfaceListCache& InterfaceListCache::shared()
{
    static InterfaceListCache cache;
    return cache;
}

std::vector<InterfaceInfo> InterfaceListCache::get (const std::string& busFolder, const std::string& matchText,
                                                    const Enumerate& enumerate)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (busFolder != watchedBusFolder)
    {
        if (busWatch >= 0)
            ::inotify_rm_watch (notifyFd, busWatch);

        busWatch = -1;
        watchedBusFolder = busFolder;
        entries.clear();
    }

    takeEvents();

    // Watching starts before the enumeration, so that a change while it runs is an event for the
    // next call.
    const bool watching = watchBothFolders (busFolder);
    const auto now = Clock::now();

    if (watching)
        if (const auto kept = entries.find (matchText);
            kept != entries.end() && now - kept->second.taken < std::chrono::milliseconds (maxAgeMs))
            return kept->second.interfaces;

    bool keep = true;
    auto interfaces = enumerate (keep);

    if (watching && keep)
    {
        // Callers ask for a handful of match texts; anything more is dropped wholesale.
        if (entries.size() >= 16)
            entries.clear();

        entries.insert_or_assign (matchText, Entry { interfaces, now });
    }

    return interfaces;
}

void InterfaceListCache::takeEvents()
{
    if (notifyFd < 0)
        return;

    alignas (inotify_event) char buffer[4096];

    for (;;)
    {
        const auto got = ::read (notifyFd, buffer, sizeof (buffer));

        if (got <= 0)
            return;

        for (ssize_t at = 0; at + (ssize_t) sizeof (inotify_event) <= got;)
        {
            inotify_event event;
            std::memcpy (&event, buffer + at, sizeof (event));
            const char* name = buffer + at + sizeof (inotify_event);
            at += (ssize_t) (sizeof (inotify_event) + event.len);

            if ((event.mask & IN_IGNORED) != 0)
            {
                if (event.wd == busWatch)
                    busWatch = -1;
                if (event.wd == devWatch)
                    devWatch = -1;
            }

            // Everything else in /dev (terminals, disks) leaves the interfaces as they are.
            const bool elsewhereInDev = event.wd == devWatch && event.wd != busWatch && event.len > 0
                                        && std::strncmp (name, hidrawPrefix, std::strlen (hidrawPrefix)) != 0;

            if (! elsewhereInDev)
                entries.clear();
        }
    }
}

bool InterfaceListCache::watchBothFolders (const std::string& busFolder)
{
    if (notifyFd < 0)
        notifyFd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    if (notifyFd < 0)
        return false;

    // A bus folder that is not there holds no interface, which holds until it is created: it is
    // looked for on every call, and its appearance drops what was kept.
    if (busWatch < 0)
    {
        busWatch = ::inotify_add_watch (notifyFd, busFolder.c_str(), busEvents);
        busAbsent = busWatch < 0 && errno == ENOENT;

        if (busWatch >= 0)
            entries.clear();
    }

    if (devWatch < 0)
        devWatch = ::inotify_add_watch (notifyFd, devFolder, folderEvents);

    return (busWatch >= 0 || busAbsent) && devWatch >= 0;
}
} // namespace platform::hid::detail
