#include "platform/FileHold.h"

#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
FileHold::~FileHold()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

FileHold::FileHold (FileHold&& other) noexcept : descriptor (std::exchange (other.descriptor, -1)) {}

FileHold& FileHold::operator= (FileHold&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = std::exchange (other.descriptor, -1);
    }
    return *this;
}

FileHold FileHold::createShared (const std::filesystem::path& path)
{
    // A clean-up may take the new file alone in the moment between its making and the hold, and
    // delete it: the hold then sits on a file that has no name any more, so the file is made again.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return {};

        if (::flock (fd, LOCK_SH) != 0)
        {
            ::close (fd);
            ::unlink (path.c_str());
            return {};
        }

        struct stat info {};
        if (::fstat (fd, &info) == 0 && info.st_nlink > 0)
            return FileHold (fd);

        ::close (fd);
    }
    return {};
}

FileHold FileHold::takeAlone (const std::filesystem::path& path)
{
    // Opened without waiting and kept only when it is a plain file: a record swapped for a FIFO
    // after it was looked at must not stop the caller.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || ::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return {};
    }
    return FileHold (fd);
}
}
