// Holding a file alone: only a plain file nobody else holds, and never a wait on what the path is.

#include "platform/FileHold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::FileHold;

TEST (FileHold, OnlyAPlainFileThatNobodyHoldsIsTakenAloneAndAFifoIsRefusedAtOnce)
{
    std::string pattern = (fs::temp_directory_path() / "file-hold-XXXXXX").string();
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    const fs::path folder (pattern);

    const auto shared = folder / "shared";
    {
        const auto hold = FileHold::createShared (shared);
        ASSERT_TRUE (hold.isHeld());
        EXPECT_FALSE (FileHold::takeAlone (shared).isHeld());
    }
    EXPECT_TRUE (FileHold::takeAlone (shared).isHeld());

    // Opening a FIFO for reading waits for a writer that never comes, unless the open does not wait.
    const auto fifo = folder / "fifo";
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    EXPECT_FALSE (FileHold::takeAlone (fifo).isHeld());

    EXPECT_FALSE (FileHold::takeAlone (folder / "missing").isHeld());
    fs::remove_all (folder);
}
