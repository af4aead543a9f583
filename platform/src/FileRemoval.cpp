#include "platform/FileRemoval.h"

#include <system_error>

#include <unistd.h>

namespace platform
{
namespace fs = std::filesystem;

bool canRemove (const fs::path& path)
{
    std::error_code error;
    if (! fs::exists (fs::symlink_status (path, error)))
        return true;

    // access() rather than the permission bits: it answers for this process, and a read-only
    // volume refuses writing even to the superuser.
    const auto folder = path.has_parent_path() ? path.parent_path() : fs::path (".");
    return ::access (path.c_str(), W_OK) == 0 && ::access (folder.c_str(), W_OK | X_OK) == 0;
}

bool removeFileOrFolder (const fs::path& path)
{
    std::error_code error;
    fs::remove (path, error);
    return ! error && ! fs::exists (fs::symlink_status (path, error));
}
}
