// ./run.sh as a new user runs it in a terminal without a display: it must show the program under
// its own Xvfb, print the screenshot's path, end the program gracefully and come back by itself,
// leaving no process behind. The binaries of this build are used as they are.

#include "ChildProcess.h"
#include "PrivateDisplay.h"
#include "X11Windows.h"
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
#include <sstream>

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

        // Only what outlives the run is named: the simulators' logs, not the bus folder and the
        // control FIFOs of the run folder, which is gone by now.
        EXPECT_EQ (script.output().find ("/tmp/vant-run-"), std::string::npos) << script.output();
        const auto logs = namedLogs();
        EXPECT_FALSE (logs.empty()) << script.output();
        for (const auto& log : logs)
            EXPECT_TRUE (std::filesystem::is_regular_file (log)) << log;
    }

    /** The log files the script named ("Simulator ...: log in PATH"). */
    std::vector<std::string> namedLogs() const
    {
        std::vector<std::string> logs;
        std::istringstream lines (script.output());
        const std::string marker = "log in ";

        for (std::string line; std::getline (lines, line);)
            if (line.rfind ("Simulator ", 0) == 0 && line.find (marker) != std::string::npos)
                logs.push_back (line.substr (line.rfind (marker) + marker.size()));

        return logs;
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

TEST_F (RunScript, WithADisplayTheSimulatorsTakeCommandsThroughTheirFifosWhileTheProgramRuns)
{
    // The display's own processes are not the run's: they do not carry its tag.
    ::unsetenv ("VANT_RUN_TEST_TAG");
    PrivateDisplay display;
    ::setenv ("VANT_RUN_TEST_TAG", tag.c_str(), 1);
    ASSERT_TRUE (display.ready);

    ASSERT_TRUE (script.start ({ "/bin/bash", VANT_SOURCE_DIR "/run.sh" }));

    // "Simulator console demo: commands to FIFO, log in LOG"
    std::string fifo, log;
    ASSERT_TRUE (testsupport::waitUntil ([&]
    {
        const auto text = script.output();
        const auto at = text.find ("commands to ");
        const auto end = at == std::string::npos ? at : text.find ('\n', at);
        if (end == std::string::npos)
            return false;
        const auto line = text.substr (at + 12, end - at - 12);
        fifo = line.substr (0, line.find (", log in "));
        log = line.substr (line.find (", log in ") + 9);
        return true;
    }, 60000, 100)) << script.output();
    EXPECT_NE (script.output().find ("Bus folder: /tmp/vant-run-"), std::string::npos) << script.output();

    const auto programWindowShown = [&]
    {
        for (const auto pid : processesOfThisRun())
            if (! findWindows ("Halvex Pro", pid).empty())
                return true;
        return false;
    };
    ASSERT_TRUE (testsupport::waitUntil (programWindowShown, 60000, 100)) << script.output();

    // The program stays open, and the simulator answers a command given through its FIFO.
    std::ofstream (fifo) << "dump" << std::endl;
    EXPECT_TRUE (testsupport::waitUntil ([&]
    {
        std::ifstream in (log);
        return std::string (std::istreambuf_iterator<char> (in), {}).find ("\"console\"") != std::string::npos;
    }, 10000, 100)) << log;
    EXPECT_TRUE (script.isRunning());

    // Interrupted, the script ends the program and the simulators and removes the run folder.
    script.stop (SIGINT, 30000);
    EXPECT_TRUE (processesOfThisRun().empty()) << script.output();
    EXPECT_FALSE (std::filesystem::exists (fifo));
}
