#pragma once

// Keeps the last enumeration for each match text while nothing that could change it has happened.
// Not part of the public interface.

#include "platform/Hid.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::hid::detail
{
/** The connection threads enumerate every 200 ms, and listing the bus folder, the kernel's socket
    table and /sys/class/hidraw each time was most of what an idle program cost. Interfaces come
    and go with a file event: in the bus folder (descriptors and sockets created, replaced or
    removed) or in /dev (hidraw nodes created, removed or given other permissions). An inotify
    descriptor watching both folders tells whether anything happened since the last enumeration;
    reading it when nothing did is one system call.

    A device process that dies leaves its socket behind without any event, so a kept list is
    trusted for at most maxAgeMs; and a list is not kept at all while a matching socket exists that
    is not listening (it may be between bind and listen, which no event marks).
*/
class InterfaceListCache
{
public:
    static constexpr int maxAgeMs = 1000;

    /** Enumerates; sets its argument to false when the list must not be kept. */
    using Enumerate = std::function<std::vector<InterfaceInfo> (bool& keep)>;

    InterfaceListCache() = default;
    ~InterfaceListCache();

    /** The kept list for matchText when still valid, else what enumerate gives (kept if it may). */
    std::vector<InterfaceInfo> get (const std::string& busFolder, const std::string& matchText, const Enumerate& enumerate);

    static InterfaceListCache& shared();

private:
    using Clock = std::chrono::steady_clock;

    struct Entry
    {
        std::vector<InterfaceInfo> interfaces;
        Clock::time_point taken;
    };

    /** Drops every kept list when an event concerns interfaces; forgets a watch that ended. */
    void takeEvents();

    /** Starts the watches not yet running; true when every change would be an event. */
    bool watchBothFolders (const std::string& busFolder);

    std::mutex lock;
    int notifyFd = -1, busWatch = -1, devWatch = -1;
    bool busAbsent = false;
    std::string watchedBusFolder;
    std::map<std::string, Entry> entries;

    InterfaceListCache (const InterfaceListCache&) = delete;
    InterfaceListCache& operator= (const InterfaceListCache&) = delete;
};
} // namespace platform::hid::detail
