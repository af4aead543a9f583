// Every test process runs in a home of its own: the user's folders are never touched, and no test
// meets what another left behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

TEST (PrivateHome, HomeAndTheXdgFoldersAreFreshAndPrivate)
{
    std::set<std::string> seen;

    for (const char* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR" })
    {
        SCOPED_TRACE (variable);
        const char* value = std::getenv (variable);
        ASSERT_NE (value, nullptr);

        const std::filesystem::path folder (value);
        EXPECT_TRUE (seen.insert (folder.string()).second) << "shared with another variable: " << value;

        struct stat info {};
        ASSERT_EQ (::lstat (value, &info), 0) << value;
        EXPECT_TRUE (S_ISDIR (info.st_mode)) << value;
        EXPECT_EQ (info.st_uid, ::getuid()) << value;
        EXPECT_EQ (info.st_mode & 0777, 0700u) << value;
        EXPECT_TRUE (std::filesystem::is_empty (folder)) << value;
    }
}
