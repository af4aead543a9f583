#include "platform/Hid.h"
#include "support/PrivateBus.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <thread>

// The vant-devsim program, driven as a person or a script would: options, standard input, dump.
TEST (DevsimTool, RunsASimulatorUnderItsCommands)
{
    testsupport::PrivateBus bus;
    const auto otherBus = bus.path() + "/elsewhere";

    juce::ChildProcess tool;
    const auto script = juce::String ("(echo dump; sleep 0.5; echo unplug; sleep 0.5; echo plug; sleep 0.5; echo bogus; echo quit) | ")
                        + VANT_DEVSIM + " echo --bus " + otherBus;
    ASSERT_TRUE (tool.start (juce::StringArray { "/bin/sh", "-c", script }));

    bool seen = false, gone = false, back = false;
    const auto start = std::chrono::steady_clock::now();
    ::setenv ("VANT_HID_BUS", otherBus.c_str(), 1);
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds (30) && ! back)
    {
        const bool present = ! platform::hid::enumerateInterfaces().empty();
        seen = seen || present;
        gone = gone || (seen && ! present);
        back = back || (gone && present);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    EXPECT_TRUE (seen && gone && back);

    const auto output = tool.readAllProcessOutput();
    EXPECT_TRUE (tool.waitForProcessToFinish (30000));
    EXPECT_EQ (tool.getExitCode(), 0u);

    EXPECT_TRUE (output.contains ("plugged vid_2f3a&pid_00ee"));
    const auto dump = juce::JSON::parse (output.fromFirstOccurrenceOf ("{", true, false).upToFirstOccurrenceOf ("\nunplugged", false, false));
    EXPECT_EQ (dump["plugged"], juce::var (true));
    EXPECT_TRUE (output.contains ("unknown command: bogus"));
    EXPECT_TRUE (platform::hid::enumerateInterfaces().empty());
}

TEST (DevsimTool, RefusesUnknownOptionsAndFaults)
{
    for (const char* args : { " echo --fault explode", " echo --frobnicate", " echo --state /proc/version/state",
                              " nosuchdevice", "" })
    {
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::String (VANT_DEVSIM) + args));
        tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (5000));
        EXPECT_EQ (tool.getExitCode(), 2u) << args;
    }
}
