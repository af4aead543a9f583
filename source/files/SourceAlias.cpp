#include "files/SourceAlias.h"

#include "platform/FileReplace.h"

#include <array>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AudioUtils
{
namespace
{
namespace fs = std::filesystem;

// Enough to tell two recordings apart (their headers hold the date and the length), little enough
// to read on every export.
constexpr size_t comparedBytes = 4096;

fs::path pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

fs::path withoutLinks (const fs::path& path)
{
    std::error_code error;
    const auto resolved = fs::weakly_canonical (path, error);
    return error ? path : resolved;
}

// Up to comparedBytes from the start of an open file; false when it cannot be read.
bool readStart (int fd, std::array<char, comparedBytes>& bytes, size_t& length)
{
    length = 0;
    while (length < bytes.size())
    {
        const auto got = ::pread (fd, bytes.data() + length, bytes.size() - length, (off_t) length);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        length += (size_t) got;
    }
    return true;
}

// The first bytes are read only when size and time already agree, so a target that is plainly
// another file costs two looks at a file.
bool holdsTheSame (const fs::path& target, const fs::path& source)
{
    struct stat t {}, s {};
    if (::stat (target.c_str(), &t) != 0 || ::stat (source.c_str(), &s) != 0 || ! S_ISREG (t.st_mode)
        || ! S_ISREG (s.st_mode) || t.st_size != s.st_size || t.st_mtim.tv_sec != s.st_mtim.tv_sec
        || t.st_mtim.tv_nsec != s.st_mtim.tv_nsec)
        return false;

    const int tfd = ::open (target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int sfd = ::open (source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    std::array<char, comparedBytes> tBytes {}, sBytes {};
    size_t tLength = 0, sLength = 0;
    const bool same = tfd >= 0 && sfd >= 0 && readStart (tfd, tBytes, tLength) && readStart (sfd, sBytes, sLength)
                      && tLength == sLength && std::memcmp (tBytes.data(), sBytes.data(), tLength) == 0;

    if (tfd >= 0)
        ::close (tfd);
    if (sfd >= 0)
        ::close (sfd);
    return same;
}
}

bool reachesSource (const juce::File& target, const juce::File& source)
{
    const auto t = withoutLinks (platform::linkedFile (pathOf (target)));
    const auto s = withoutLinks (pathOf (source));

    std::error_code error;
    return t == s || fs::equivalent (t, s, error) || holdsTheSame (t, s);
}
}
