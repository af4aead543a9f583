#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
bool isPrivateFolderOfUser (const std::string& folder)
{
    struct stat info {};
    return ::lstat (folder.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid()
           && (info.st_mode & 077) == 0;
}
}

std::string InstanceLock::lockFolder (std::string& problemOut, const std::string& usersRuntimeFolders)
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
        return runtime;

    // A start from outside the session (a terminal of another login, a service) lacks the variable
    // but not the folder it names: the lock there is the one that the session's starts take.
    if (const auto sessionFolder = usersRuntimeFolders + "/" + std::to_string (::getuid()); isPrivateFolderOfUser (sessionFolder))
        return sessionFolder;

    // /tmp is shared by every user: a folder someone else made, or one others can write to, could
    // hold a lock file planted to keep the program from starting, so only a private one is used.
    const auto folder = "/tmp/vant-" + std::to_string (::getuid());

    if (::mkdir (folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        problemOut = folder + ": " + std::strerror (errno);
        return {};
    }

    struct stat info {};
    if (::lstat (folder.c_str(), &info) != 0)
    {
        problemOut = folder + ": " + std::strerror (errno);
        return {};
    }

    if (! S_ISDIR (info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
    {
        problemOut = folder + " is not a folder private to this user";
        return {};
    }

    return folder;
}

InstanceLock::InstanceLock (const std::string& fileName, const std::string& usersRuntimeFolders)
{
    const auto folder = lockFolder (problem, usersRuntimeFolders);
    if (folder.empty())
        return;

    const auto path = folder + "/" + fileName;
    file = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (file < 0)
    {
        problem = path + ": " + std::strerror (errno);
        return;
    }

    // The kernel drops the lock with the last descriptor of the open file: a process that dies
    // leaves nothing stale behind.
    if (::flock (file, LOCK_EX | LOCK_NB) == 0)
    {
        state = State::held;
        return;
    }

    if (errno == EWOULDBLOCK)
        state = State::heldByAnother;
    else
        problem = path + ": " + std::strerror (errno);

    ::close (file);
    file = -1;
}

InstanceLock::~InstanceLock()
{
    if (file >= 0)
        ::close (file);
}
}
