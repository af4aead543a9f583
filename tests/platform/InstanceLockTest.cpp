// One running copy per user: a lock file in the user's runtime folder, free again as soon as its
// holder is gone.

#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using platform::InstanceLock;

TEST (InstanceLock, OneHolderAtATimeInTheRuntimeFolderAndFreeOnceItsHolderIsGone)
{
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    ASSERT_NE (runtime, nullptr);

    auto first = std::make_unique<InstanceLock> ("Program.lock");
    ASSERT_EQ (first->getState(), InstanceLock::State::held) << first->getProblem();
    EXPECT_TRUE (std::filesystem::exists (std::string (runtime) + "/Program.lock"));

    InstanceLock second ("Program.lock");
    EXPECT_EQ (second.getState(), InstanceLock::State::heldByAnother);
    EXPECT_TRUE (second.getProblem().empty());

    // Another name is another program.
    InstanceLock other ("Other.lock");
    EXPECT_EQ (other.getState(), InstanceLock::State::held);

    first.reset();
    InstanceLock third ("Program.lock");
    EXPECT_EQ (third.getState(), InstanceLock::State::held);
}

TEST (InstanceLock, AnotherRuntimeFolderIsAnotherUser)
{
    InstanceLock mine ("Program.lock");
    ASSERT_EQ (mine.getState(), InstanceLock::State::held);

    const std::string runtime = std::getenv ("XDG_RUNTIME_DIR");
    const auto otherRuntime = runtime + "/other";
    std::filesystem::create_directory (otherRuntime);
    ::setenv ("XDG_RUNTIME_DIR", otherRuntime.c_str(), 1);
    InstanceLock theirs ("Program.lock");
    ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    EXPECT_EQ (theirs.getState(), InstanceLock::State::held);
}

TEST (InstanceLock, WithoutARuntimeFolderAFolderPrivateToTheUserInTmp)
{
    const std::string runtime = std::getenv ("XDG_RUNTIME_DIR");
    ::unsetenv ("XDG_RUNTIME_DIR");

    // Other tests and programs of this user share the fallback folder: a name of this test's own.
    const auto name = "instance-lock-test-" + std::to_string (::getpid()) + ".lock";
    std::string problem;
    const auto folder = InstanceLock::lockFolder (problem);
    auto lock = std::make_unique<InstanceLock> (name);
    InstanceLock second (name);
    ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    EXPECT_EQ (folder, "/tmp/vant-" + std::to_string (::getuid())) << problem;
    struct stat info {};
    ASSERT_EQ (::lstat (folder.c_str(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_uid, ::getuid());
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    EXPECT_EQ (lock->getState(), InstanceLock::State::held) << lock->getProblem();
    EXPECT_EQ (second.getState(), InstanceLock::State::heldByAnother);

    lock.reset();
    std::filesystem::remove (folder + "/" + name);
}

TEST (InstanceLock, AMissingRuntimeFolderMakesTheLockUnavailableWithTheReason)
{
    const std::string runtime = std::getenv ("XDG_RUNTIME_DIR");
    ::setenv ("XDG_RUNTIME_DIR", (runtime + "/missing").c_str(), 1);
    InstanceLock lock ("Program.lock");
    ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    EXPECT_EQ (lock.getState(), InstanceLock::State::unavailable);
    EXPECT_EQ (lock.getProblem(), runtime + "/missing/Program.lock: No such file or directory");
}

// A start from outside the user's session has no XDG_RUNTIME_DIR, but the folder the session names
// is still there: the lock is found in it, and a copy started in the session stops the other.
TEST (InstanceLock, WithoutTheVariableTheSessionsRuntimeFolderHoldsTheSameLock)
{
    const std::string runtime = std::getenv ("XDG_RUNTIME_DIR");
    const auto usersFolders = runtime + "/users";
    const auto sessionFolder = usersFolders + "/" + std::to_string (::getuid());
    std::filesystem::create_directories (sessionFolder);
    std::filesystem::permissions (sessionFolder, std::filesystem::perms::owner_all);

    ::setenv ("XDG_RUNTIME_DIR", sessionFolder.c_str(), 1);
    InstanceLock inSession ("Program.lock", usersFolders);
    ::unsetenv ("XDG_RUNTIME_DIR");
    std::string problem;
    const auto folder = InstanceLock::lockFolder (problem, usersFolders);
    InstanceLock fromOutside ("Program.lock", usersFolders);
    ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    ASSERT_EQ (inSession.getState(), InstanceLock::State::held) << inSession.getProblem();
    EXPECT_EQ (folder, sessionFolder) << problem;
    EXPECT_EQ (fromOutside.getState(), InstanceLock::State::heldByAnother) << fromOutside.getProblem();
}

// A runtime folder that others may enter, or none at all, is passed over for the private one in
// /tmp.
TEST (InstanceLock, WithoutTheVariableARuntimeFolderNotPrivateToTheUserIsNotUsed)
{
    const std::string runtime = std::getenv ("XDG_RUNTIME_DIR");
    const auto usersFolders = runtime + "/open-users";
    const auto openFolder = usersFolders + "/" + std::to_string (::getuid());
    std::filesystem::create_directories (openFolder);
    std::filesystem::permissions (openFolder, std::filesystem::perms::all);

    for (const auto& folders : { usersFolders, runtime + "/no-users" })
    {
        SCOPED_TRACE (folders);
        ::unsetenv ("XDG_RUNTIME_DIR");
        std::string problem;
        const auto folder = InstanceLock::lockFolder (problem, folders);
        ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);

        EXPECT_EQ (folder, "/tmp/vant-" + std::to_string (::getuid())) << problem;
    }
}
