#pragma once

// Replacing a file by a complete new one in one step, as the desktop's file replacing did.

#include <filesystem>

namespace platform
{
/** Renames replacement (in the same folder) over replaced. The file keeps the replaced file's
    permission bits when there was one (a file kept private stays private), else those the
    replacement was made with. True when done; replaced is untouched otherwise. */
bool replaceFile (const std::filesystem::path& replaced, const std::filesystem::path& replacement);
}
