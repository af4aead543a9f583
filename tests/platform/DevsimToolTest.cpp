#include "platform/Hid.h"
#include "sim/ConsoleSimulator.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>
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
    for (const char* args : { " echo --fault explode", " echo --frobnicate", " echo -f", " echo --state /proc/version/state",
                              " nosuchdevice", "" })
    {
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::String (VANT_DEVSIM) + args));
        tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (5000));
        EXPECT_EQ (tool.getExitCode(), 2u) << args;
    }
}

// Asked for help, wherever the option stands, the tool tells its usage and runs nothing.
TEST (DevsimTool, AnswersHelpWithItsUsage)
{
    for (const char* args : { " --help", " -h", " console --help", " echo --bus /nonexistent/bus --help" })
    {
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::String (VANT_DEVSIM) + args));
        const auto output = tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (5000));
        EXPECT_EQ (tool.getExitCode(), 0u) << args;
        EXPECT_TRUE (output.contains ("usage: vant-devsim")) << args;
    }
}

//==============================================================================
namespace
{
/** The console's first interface on the bus, waiting up to 10 s for it to appear. */
std::unique_ptr<platform::hid::Handle> openConsole()
{
    std::unique_ptr<platform::hid::Handle> handle;
    testsupport::waitUntil ([&]
    {
        for (const auto& info : platform::hid::enumerateInterfaces())
            if (info.productId == sim::ConsoleSimulator::normalProductId)
                handle = platform::hid::open (info.path);
        return handle != nullptr;
    }, 10000);
    return handle;
}

/** A read frame of command 17 (bank name), padded to the console's 2049-byte report. */
std::vector<std::uint8_t> bankNameFrame (std::uint8_t bank)
{
    std::vector<std::uint8_t> report (2049, 0);
    const std::uint8_t header[] = { 5, 0x4F, 0x0E, 0xB0, 0x3E, 1, 3, 1, 0, 17, bank };
    std::copy (std::begin (header), std::end (header), report.begin());
    return report;
}

/** The replies that arrive, as the bank names they carry ("" for a stray): at most count of them,
    each within 5 s, then whatever else comes within half a second. */
juce::StringArray replies (platform::hid::Handle& handle, int count)
{
    juce::StringArray names;
    std::vector<std::uint8_t> in (2049);

    for (int i = 0; i <= count && handle.read (in.data(), in.size(), i < count ? 5000 : 500) == platform::hid::IoResult::done; ++i)
        names.add (juce::String (juce::CharPointer_UTF8 ((const char*) in.data() + 1)).substring (0, 16));

    return names;
}
} // namespace

// The fault goes on the N-th reply from now, and on top of the console's reply delay: three frames
// sent at once, replies a second late, the second one faulted. A faulted reply sent at once would
// overtake the first; one put on the third would change what follows the second.
TEST (DevsimTool, AFaultedReplyIsTheNthFromNowAndStaysAsLateAsTheOthers)
{
    struct Case
    {
        const char* fault;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "at-reply:2:duplicate", { "Bank 1", "Bank 2", "Bank 2", "Bank 3" } },
        { "at-reply:2:stray:4", { "Bank 1", "", "Bank 2", "Bank 3" } },
        { "at-reply:2:drop", { "Bank 1", "Bank 3" } },
        // A second late on top of the second's delay: it comes after the third.
        { "at-reply:1:delay:1000", { "Bank 2", "Bank 3", "Bank 1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        testsupport::PrivateBus bus;

        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::String (VANT_DEVSIM) + " console --bus " + bus.path()
                                 + " --fault reply-delay:1000 --fault " + c.fault));
        const auto handle = openConsole();
        ASSERT_NE (handle, nullptr);

        for (std::uint8_t bank = 0; bank < 3; ++bank)
        {
            const auto frame = bankNameFrame (bank);
            ASSERT_EQ (handle->write (frame.data(), frame.size(), 2000), platform::hid::IoResult::done);
        }

        EXPECT_EQ (replies (*handle, c.expected.size()).joinIntoString ("|"), c.expected.joinIntoString ("|"));
        tool.kill();
    }

    // There is no reply before the first.
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::String (VANT_DEVSIM) + " console --fault at-reply:0:drop"));
    tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (5000));
    EXPECT_EQ (tool.getExitCode(), 2u);
}

// The console's 64-byte frames and replies and 9-byte information reports are padded to reports of
// 2049 bytes on the wire: the log keeps each at its own length, so that a long session does not
// keep 2 KiB for each, and still tells the length on the wire.
TEST (DevsimTool, TheConsoleLogKeepsEachReportAtItsOwnLength)
{
    testsupport::PrivateBus bus;
    sim::ConsoleSimulator console;
    ASSERT_TRUE (console.plug());
    const auto handle = openConsole();
    ASSERT_NE (handle, nullptr);

    const auto frame = bankNameFrame (0);
    std::vector<std::uint8_t> info (2049, 0), bulk (2049, 0xAB);
    info[0] = 2;
    info[1] = 'I';
    bulk[0] = 3;

    for (const std::vector<std::uint8_t>* report : { &frame, (const std::vector<std::uint8_t>*) &info, (const std::vector<std::uint8_t>*) &bulk })
        ASSERT_EQ (handle->write (report->data(), report->size(), 2000), platform::hid::IoResult::done);

    // The frame's reply, the information reply and the refusal of a block outside any upload.
    ASSERT_TRUE (testsupport::waitUntil ([&] { return console.log().size() == 6; }, 5000));

    std::vector<std::pair<int, std::size_t>> kept;
    for (const auto& entry : console.log())
    {
        EXPECT_EQ (entry.length, 2049u);
        kept.emplace_back (entry.bytes[0], entry.bytes.size());
    }

    EXPECT_EQ (kept, (std::vector<std::pair<int, std::size_t>> { { 5, 65 }, { 4, 65 }, { 2, 10 }, { 1, 10 }, { 3, 2049 }, { 4, 65 } }));
    EXPECT_EQ (juce::JSON::parse (console.logSummary()[0])["length"], juce::var (2049));
}
