// ./run.sh as a new user runs it in a terminal without a display: it must show the program under
// its own Xvfb, print the screenshot's path, end the program gracefully and come back by itself,
// leaving no process behind. The binaries of this build are used as they are.

#include "ChildProcess.h"
#include "platform/InstanceLock.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace guitest;

namespace
{
class RunScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vrun-XXXXXX";
        home = ::mkdtemp (pattern);
        tag = juce::Uuid().toString().toStdString();

        // Everything the script starts inherits this environment, the tag included.
        ::unsetenv ("DISPLAY");
        ::unsetenv ("VANT_HID_BUS");
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("VANT_BUILD_DIR", VANT_BUILD_DIR, 1);
        ::setenv ("VANT_NO_BUILD", "1", 1);
        ::setenv ("VANT_SCREENSHOT_DELAY", "3", 1);
        ::setenv ("VANT_RUN_TEST_TAG", tag.c_str(), 1);
    }

    void TearDown() override
    {
        script.stop (SIGKILL, 1000);
        for (const auto pid : processesOfThisRun())
            ::kill (pid, SIGKILL);

        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    /** Processes still running with this test's tag in their environment. */
    std::vector<pid_t> processesOfThisRun() const
    {
        std::vector<pid_t> found;
        const auto wanted = "VANT_RUN_TEST_TAG=" + tag;

        for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
        {
            const auto name = entry.path().filename().string();
            if (name.find_first_not_of ("0123456789") != std::string::npos)
                continue;

            std::ifstream environment (entry.path() / "environ", std::ios::binary);
            for (std::string variable; std::getline (environment, variable, '\0');)
                if (variable == wanted)
                    found.push_back ((pid_t) std::stoi (name));
        }

        return found;
    }

    /** Runs the script and waits for it to print its screenshot's path; then it must end by itself
        with 0 within the time a graceful shutdown takes. */
    void runToScreenshotAndEnd (const std::vector<std::string>& arguments, const juce::String& shotName)
    {
        std::vector<std::string> command { "/bin/bash", VANT_SOURCE_DIR "/run.sh" };
        command.insert (command.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE (script.start (command));

        ASSERT_TRUE (testsupport::waitUntil ([&] { return script.output().find ("Screenshot: ") != std::string::npos; }, 60000, 100))
            << script.output();

        ASSERT_TRUE (script.waitForExit (20000)) << "still running after the screenshot:\n" << script.output();
        EXPECT_EQ (script.exitCode(), 0) << script.output();
        EXPECT_TRUE (processesOfThisRun().empty()) << script.output();

        const auto shot = juce::File (VANT_BUILD_DIR).getChildFile (shotName);
        EXPECT_TRUE (script.output().find (shot.getFullPathName().toStdString()) != std::string::npos) << script.output();

        // A picture of the program's window, not of an empty screen: a good part of it is lit.
        const auto picture = juce::ImageFileFormat::loadFrom (shot);
        ASSERT_TRUE (picture.isValid()) << script.output();
        int samples = 0, lit = 0;
        for (int y = 0; y < picture.getHeight(); y += 16)
            for (int x = 0; x < picture.getWidth(); x += 16, ++samples)
                if (picture.getPixelAt (x, y).getBrightness() > 0.1f)
                    ++lit;
        EXPECT_GT (lit, samples / 20) << script.output();

        // The simulators can be talked to: their control FIFOs and logs are named.
        EXPECT_NE (script.output().find ("Bus folder: /tmp/vant-run-"), std::string::npos);
        EXPECT_NE (script.output().find (".control, log in "), std::string::npos);
    }

    std::string home, tag;
    ChildProcess script;
};
}

TEST_F (RunScript, CompanionProgramEndsGracefullyAfterTheScreenshot)
{
    runToScreenshotAndEnd ({}, "screenshot-halvex.png");

    // Only a program that ends gracefully stores its window position, on the way out.
    const auto settings = juce::File (home + "/.config/Vant/HALVEX PRO.settings");
    EXPECT_TRUE (settings.loadFileAsString().contains ("name=\"WinPos\"")) << script.output();
}

TEST_F (RunScript, UpdaterEndsAfterTheScreenshot)
{
    runToScreenshotAndEnd ({ "firmlane" }, "screenshot-firmlane.png");
}

TEST_F (RunScript, AnotherRunningInstanceIsAFailureNotAScreenshot)
{
    // Holding the user's single-instance lock stands for a Halvex Pro already running.
    platform::InstanceLock running ("Halvex Pro.lock");
    ASSERT_EQ (running.getState(), platform::InstanceLock::State::held) << running.getProblem();

    ASSERT_TRUE (script.start ({ "/bin/bash", VANT_SOURCE_DIR "/run.sh" }));
    ASSERT_TRUE (script.waitForExit (60000)) << script.output();
    EXPECT_NE (script.exitCode(), 0);
    EXPECT_NE (script.output().find ("Halvex Pro is already running."), std::string::npos) << script.output();
    EXPECT_NE (script.output().find ("Halvex Pro ended before the screenshot"), std::string::npos) << script.output();
    EXPECT_EQ (script.output().find ("Screenshot: "), std::string::npos) << script.output();
    EXPECT_TRUE (processesOfThisRun().empty()) << script.output();
}
