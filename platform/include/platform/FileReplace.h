#pragma once

// Replacing a file by a complete new one in one step, as the desktop's file replacing did.

#include <filesystem>

namespace platform
{
/** The file that path names once symbolic links at its end are followed (a chain of them
    included, relative ones from their own folder); path itself when it is no link. A file saved
    over a link goes there, and the link stays. */
std::filesystem::path linkedFile (const std::filesystem::path& path);

/** Renames replacement (in the same folder as linkedFile (replaced)) over linkedFile (replaced). The file keeps the replaced file's
    permission bits when there was one (a file kept private stays private), else those the
    replacement was made with. True when done; replaced is untouched otherwise. */
bool replaceFile (const std::filesystem::path& replaced, const std::filesystem::path& replacement);
}
