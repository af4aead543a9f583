#pragma once

// Notice of volumes being mounted and unmounted, as the desktop's drive-arrival messages gave it.

#include <functional>
#include <memory>

namespace platform
{
/** Watches the process's mount table (/proc/self/mountinfo) on a thread of its own and calls back
    on that thread each time the table changes. The kernel flags the open table as changed, so the
    watch needs no inotify and wakes only for real changes. */
class MountWatcher
{
public:
    explicit MountWatcher (std::function<void()> changed);
    /** Returns once the thread has ended; no call back runs after that. */
    ~MountWatcher();

    MountWatcher (const MountWatcher&) = delete;
    MountWatcher& operator= (const MountWatcher&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};
}
