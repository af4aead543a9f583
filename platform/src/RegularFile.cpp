#include "platform/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
int openRegularFile (const std::string& path)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; it is cleared once the
    // descriptor is known to be a plain file, whose reads it would not change anyway.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        const int reason = S_ISDIR (info.st_mode) ? EISDIR : EINVAL;
        ::close (fd);
        errno = reason;
        return -1;
    }

    const int flags = ::fcntl (fd, F_GETFL);
    if (flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    return fd;
}
}
