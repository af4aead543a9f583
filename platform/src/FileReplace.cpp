#include "platform/FileReplace.h"

#include <cstdio>
#include <system_error>

#include <sys/stat.h>

namespace platform
{
namespace fs = std::filesystem;

fs::path linkedFile (const fs::path& path)
{
    // As many links as the system itself follows before it gives up on a loop.
    constexpr int maxLinks = 40;

    std::error_code error;
    auto file = path;

    for (int n = 0; n < maxLinks && fs::is_symlink (fs::symlink_status (file, error)); ++n)
    {
        const auto target = fs::read_symlink (file, error);

        if (error)
            return path;

        file = target.is_absolute() ? target : file.parent_path() / target;
    }

    if (file == path)
        return path;

    // ".." in a link's text is taken from where it leads, not by cutting the text.
    const auto resolved = fs::weakly_canonical (file, error);
    return error ? file : resolved;
}

bool replaceFile (const fs::path& replaced, const fs::path& replacement)
{
    const auto target = linkedFile (replaced);
    struct stat info {};

    if (::stat (target.c_str(), &info) == 0 && S_ISREG (info.st_mode)
        && ::chmod (replacement.c_str(), info.st_mode & 07777) != 0)
        return false;

    return std::rename (replacement.c_str(), target.c_str()) == 0;
}
}
