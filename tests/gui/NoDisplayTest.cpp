// Started where there is no display (from a service, in a remote shell), each program says so on
// its standard error and fails at once: no crash, and no process left waiting unseen.

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace guitest;

TEST (NoDisplay, EachProgramSaysNoDisplayCouldBeOpenedAndFails)
{
    // A display number nobody serves.
    const std::string missingDisplay = ":7919";
    ASSERT_FALSE (std::filesystem::exists ("/tmp/.X11-unix/X7919"));

    const struct
    {
        const char* program;
        const char* display; // null: DISPLAY unset
    } cases[] = {
        { VANT_HALVEX_PROGRAM, nullptr },
        { VANT_HALVEX_PROGRAM, missingDisplay.c_str() },
        { VANT_FIRMLANE_PROGRAM, nullptr },
        { VANT_FIRMLANE_PROGRAM, missingDisplay.c_str() },
    };

    const std::string previous = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.program) + " with DISPLAY " + (c.display != nullptr ? c.display : "unset"));

        if (c.display != nullptr)
            ::setenv ("DISPLAY", c.display, 1);
        else
            ::unsetenv ("DISPLAY");

        // Only what the program writes to its standard error is collected.
        ChildProcess program;
        const bool started = program.start ({ "/bin/sh", "-c", "exec \"$0\" 2>&1 >/dev/null", c.program });
        ::setenv ("DISPLAY", previous.c_str(), 1);
        ASSERT_TRUE (started);

        // A sanitized start on a loaded machine takes seconds; a program that waits does not end.
        const bool ended = program.waitForExit (60000);
        if (! ended)
            program.stop (SIGKILL, 5000);

        EXPECT_TRUE (ended) << "still running";
        EXPECT_GT (program.exitCode(), 0) << program.output();
        EXPECT_LT (program.exitCode(), 128) << "ended by a signal\n" << program.output();
        EXPECT_NE (program.output().find ("cannot start: no display could be opened"), std::string::npos) << program.output();
        EXPECT_EQ (program.output().find ("Sanitizer"), std::string::npos) << program.output();
    }
}
