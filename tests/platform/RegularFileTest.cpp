// Opening a file to read: a plain file, or a link to one, opens; whatever else stands at the path is
// refused at once, without waiting on it.

#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST (RegularFile, OnlyAPlainFileOpensAndNothingElseIsWaitedOn)
{
    std::string pattern = (fs::temp_directory_path() / "regular-file-XXXXXX").string();
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    const fs::path folder (pattern);

    const auto plain = folder / "plain";
    std::ofstream (plain) << "text";
    fs::create_symlink (plain, folder / "link");
    ASSERT_EQ (::mkfifo ((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory (folder / "folder");

    // A listening socket: its name is there, but it is no file to read.
    const int listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto socketPath = (folder / "socket").string();
    socketPath.copy (address.sun_path, sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    for (const char* name : { "plain", "link" })
    {
        SCOPED_TRACE (name);
        const int fd = platform::openRegularFile ((folder / name).string());
        ASSERT_GE (fd, 0);
        char text[8] = {};
        EXPECT_EQ (::read (fd, text, sizeof (text)), 4);
        EXPECT_STREQ (text, "text");
        ::close (fd);
    }

    const std::pair<std::string, int> refused[] = {
        { (folder / "fifo").string(), EINVAL },
        { (folder / "folder").string(), EISDIR },
        { socketPath, ENXIO },
        { "/dev/zero", EINVAL },
        { (folder / "missing").string(), ENOENT },
    };

    for (const auto& [path, reason] : refused)
    {
        SCOPED_TRACE (path);
        errno = 0;
        EXPECT_EQ (platform::openRegularFile (path), -1);
        EXPECT_EQ (errno, reason);
    }

    ::close (listener);
    fs::remove_all (folder);
}
