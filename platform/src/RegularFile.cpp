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

std::optional<std::string> readRegularFile (const std::string& path, std::size_t maxBytes)
{
    const int fd = openRegularFile (path);

    if (fd < 0)
        return std::nullopt;

    std::string bytes (maxBytes, '\0');
    std::size_t got = 0;
    bool failed = false;

    while (got < maxBytes)
    {
        const auto n = ::read (fd, bytes.data() + got, maxBytes - got);

        if (n < 0 && errno == EINTR)
            continue;

        failed = n < 0;

        if (n <= 0)
            break;

        got += (std::size_t) n;
    }

    ::close (fd);

    if (failed)
        return std::nullopt;

    bytes.resize (got);
    return bytes;
}
}
