#pragma once

// Removing a recording's files from a card, as the desktop's file deletion did: a file that may not
// be written (or sits on a read-only volume) cannot go.

#include <filesystem>

namespace platform
{
/** Whether path, when it exists, could be removed now: it may be written and so may its folder. */
bool canRemove (const std::filesystem::path& path);

/** Removes a file or an empty folder; true when it is gone (also when it was never there). */
bool removeFileOrFolder (const std::filesystem::path& path);
}
