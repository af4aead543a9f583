#pragma once

// Watches the sounds cache's map file through inotify: how often it was opened (only a read opens
// it; a write goes into a file beside it, which then takes its name) and how often a file took its
// name. Counts, not times, so it holds on a busy machine.

#include "files/SoundsCache.h"

#include <cstring>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace showtest
{
class CacheMapWatch
{
public:
    /** Watches from now on; the cache folder must exist. */
    CacheMapWatch()
    {
        descriptor = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        // The closes are watched too: the kernel merges an event into an unread one just like it,
        // and two opens in a row would count as one.
        ::inotify_add_watch (descriptor, getSoundsCacheFolder().getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE | IN_MOVED_TO);
    }

    ~CacheMapWatch() { ::close (descriptor); }

    CacheMapWatch (const CacheMapWatch&) = delete;
    CacheMapWatch& operator= (const CacheMapWatch&) = delete;

    struct Counts
    {
        int reads = 0, writes = 0;
    };

    /** What happened to the map since the last call (or since the watch began). */
    Counts take()
    {
        Counts counts;
        alignas (inotify_event) char buffer[65536];

        for (ssize_t length; (length = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
        {
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);

                if (event->len > 0 && std::strcmp (event->name, "Sounds.mp") == 0)
                {
                    counts.reads += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                    counts.writes += (event->mask & IN_MOVED_TO) != 0 ? 1 : 0;
                }

                at += (ssize_t) sizeof (inotify_event) + event->len;
            }
        }

        return counts;
    }

private:
    int descriptor = -1;
};
} // namespace showtest
