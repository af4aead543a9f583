#include "platform/FileReplace.h"

#include <cstdio>

#include <sys/stat.h>

namespace platform
{
bool replaceFile (const std::filesystem::path& replaced, const std::filesystem::path& replacement)
{
    struct stat info {};

    if (::stat (replaced.c_str(), &info) == 0 && S_ISREG (info.st_mode)
        && ::chmod (replacement.c_str(), info.st_mode & 07777) != 0)
        return false;

    return std::rename (replacement.c_str(), replaced.c_str()) == 0;
}
}
