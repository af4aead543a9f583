#pragma once

// One running copy of a program per user, as a named object of the user's session gives it on
// Windows: an exclusive lock on a file in the user's runtime folder, held for as long as the lock
// object (or the process) lives. Other users of the machine never meet it.

#include <string>

namespace platform
{
class InstanceLock
{
public:
    enum class State
    {
        held,          // this object holds the lock
        heldByAnother, // another process of this user holds it
        unavailable    // the folder or the file cannot be used: see getProblem
    };

    /** Where the system makes each user's runtime folder, named by the user id. */
    static constexpr const char* systemRuntimeFolders = "/run/user";

    /** Tries once, without waiting, to take the lock of that file name in lockFolder(). Tests name
        another place for the users' runtime folders. */
    explicit InstanceLock (const std::string& fileName, const std::string& usersRuntimeFolders = systemRuntimeFolders);
    ~InstanceLock();

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;

    State getState() const noexcept { return state; }

    /** Why the lock is unavailable: the path concerned and the system's reason. */
    const std::string& getProblem() const noexcept { return problem; }

    /** $XDG_RUNTIME_DIR. Without it (a start from outside the user's session) the folder the
        session would name: usersRuntimeFolders/<uid> when that is a folder private to the user.
        Without such a folder /tmp/vant-<uid>, made private to the user when missing and refused
        (empty, with the reason) when it exists but is not a private folder of the user. */
    static std::string lockFolder (std::string& problem, const std::string& usersRuntimeFolders = systemRuntimeFolders);

private:
    int file = -1;
    State state = State::unavailable;
    std::string problem;
};
}
