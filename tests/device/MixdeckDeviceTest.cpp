/*
 * Checks MixdeckDevice's command exchange against two fakes: the console simulator, which keeps
 * pad, bank, clock and version state and logs each command frame and data block it receives, and
 * ScriptedConsole, which answers with a fixed list of reports. Each fixture plugs its console and
 * connects the device in SetUp, so every test starts on an open record. Frames are checked byte
 * for byte through expectFrame and expectBlock. The console's injected faults (stray reports,
 * dropped, delayed or withheld replies) drive the retry, slip-count and outcome tests.
 */
#include "ScriptedConsole.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include "device/HidTransport.h"
#include "device/MixdeckDevice.h"
#include "sim/ConsoleSimulator.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::millisecondsFor;

namespace
{
using Frame = MixdeckDevice::Frame;
using Console = sim::ConsoleSimulator;

class MixdeckDeviceTest : public ::testing::Test
{
protected:
    // Plugging must come before connecting, since connectDevice needs the console present; the log
    // is cleared afterwards so the frame sent while connecting is not counted by any test.
    void SetUp() override
    {
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (device.connectDevice());
        console.clearCommandLog();
    }

    /** The command frames and data blocks the console received since the last clear. */
    std::vector<Console::CommandLogEntry> received() const { return console.commandLog(); }

    // Declared before the console and the device, so it is built before both and destroyed after
    // them.
    testsupport::PrivateBus bus;
    Console console;
    MixdeckDevice device;
};

// Copies the characters only, with no NUL; a block's NUL comes from expectBlock's zero fill.
std::vector<std::uint8_t> bytesOf (const std::string& text)
{
    return std::vector<std::uint8_t> (text.begin(), text.end());
}

// The first four header bytes are the same in every frame. Mode and target follow, then the count,
// low byte first: a count of 1 gives bytes 1, 0. The four arguments follow at offset 8, and every
// byte after them must be zero.
void expectFrame (const Console::CommandLogEntry& entry, std::uint8_t mode, std::uint8_t target, std::uint16_t count,
                  const std::array<std::uint8_t, 4>& args)
{
    EXPECT_FALSE (entry.isDataBlock);
    const std::uint8_t header[8] = { 0x4F, 0x0E, 0xB0, 0x3E, mode, target, (std::uint8_t) count, (std::uint8_t) (count >> 8) };
    EXPECT_TRUE (std::equal (header, header + 8, entry.bytes.begin()));
    EXPECT_TRUE (std::equal (args.begin(), args.end(), entry.bytes.begin() + 8));
    EXPECT_TRUE (std::all_of (entry.bytes.begin() + 12, entry.bytes.end(), [] (std::uint8_t b) { return b == 0; }));
}

// The expected block is a zeroed Frame with the given start copied over it, so the whole logged
// block must match: the given bytes, then zeros to the end. For "Intro" that is five letters
// followed only by zero bytes.
void expectBlock (const Console::CommandLogEntry& entry, const std::vector<std::uint8_t>& start)
{
    EXPECT_TRUE (entry.isDataBlock);
    Frame expected {};
    std::copy (start.begin(), start.end(), expected.begin());
    EXPECT_EQ (entry.bytes, expected);
}

// One row of the command table below: the call to make, and the frame and block it must produce.
struct FrameCase
{
    const char* name;
    // Returns whether the call went as expected. Calls that give back a value compare it with the
    // simulator's untouched state, for example a pad size of 0 or a last bank index of 7.
    std::function<bool (MixdeckDevice&)> operation;
    // 1 for reads, which send a frame alone, and 0 for writes, which send a frame followed by a
    // data block.
    std::uint8_t mode;
    std::array<std::uint8_t, 4> args;
    std::vector<std::uint8_t> block;   // the data block of a write
};

// std::tm counts months from 0 and years from 1900, so this is 2019-03-05 09:07:02. setDateTime is
// expected to send hour, minute, second, day, month counted from 1 (3), and then the year low byte
// first (0xE3, 0x07, which is 0x07E3 = 2019).
std::tm march5th2019()
{
    std::tm t {};
    t.tm_year = 2019 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 2;
    return t;
}

TEST_F (MixdeckDeviceTest, EveryCommandSendsItsFrameAndDataBlock)
{
    // Outputs for the read cases. Only whether each call succeeds is checked, not the values it
    // returns.
    std::uint8_t r, g, b, style;
    std::uint16_t word;
    std::uint32_t value;
    juce::String text;
    Frame block5;

    // Worked rows. beginPadUpload's rate of 48000 is 0xBB80 and goes out low byte first, ahead of
    // the name. The 13-character name is cut to 12 bytes after the four rate bytes. readBlock5's
    // address 0x1234 fills the last two argument bytes as 0x34, 0x12.
    const FrameCase cases[] = {
        { "getPadColour", [&] (auto& d) { return d.getPadColour (9, r, g, b); }, 1, { 0, 9, 0, 0 }, {} },
        { "setPadColour", [] (auto& d) { return d.setPadColour (9, 1, 2, 3); }, 0, { 0, 9, 0, 0 }, { 1, 2, 3 } },
        { "getPadPlayStyle", [&] (auto& d) { return d.getPadPlayStyle (63, style); }, 1, { 1, 63, 0, 0 }, {} },
        { "setPadPlayStyle", [] (auto& d) { return d.setPadPlayStyle (5, 3); }, 0, { 1, 5, 0, 0 }, { 3 } },
        { "getPadName", [&] (auto& d) { return d.getPadName (10, text); }, 1, { 2, 10, 0, 0 }, {} },
        { "setPadName", [] (auto& d) { return d.setPadName (10, "Intro"); }, 0, { 2, 10, 0, 0 }, bytesOf ("Intro") },
        { "beginPadUpload", [] (auto& d) { return d.beginPadUpload (12, 2, 48000, "Jingle"); }, 0, { 3, 12, 2, 0 },
          { 0x80, 0xBB, 0, 0, 'J', 'i', 'n', 'g', 'l', 'e' } },
        { "beginPadUpload cut", [] (auto& d) { return d.beginPadUpload (1, 1, 1, "Thirteen char"); }, 0, { 3, 1, 1, 0 },
          { 1, 0, 0, 0, 'T', 'h', 'i', 'r', 't', 'e', 'e', 'n', ' ', 'c', 'h', 'a' } },
        { "clear pad", [] (auto& d) { return d.beginPadUpload (12, 0, 0, ""); }, 0, { 3, 12, 0, 0 }, {} },
        { "readWord4", [&] (auto& d) { return d.readWord4 (word); }, 1, { 4, 0, 0, 0 }, {} },
        { "readBlock5", [&] (auto& d) { return d.readBlock5 (0x1234, block5); }, 1, { 5, 0, 0x34, 0x12 }, {} },
        { "getPadSize", [] (auto& d) { return d.getPadSize (7) == 0; }, 1, { 7, 7, 0, 0 }, {} },
        { "getFreeMemory", [] (auto& d) { return d.getFreeMemory() > 0; }, 1, { 8, 0, 0, 0 }, {} },
        { "getPadAudioLength", [&] (auto& d) { return d.getPadAudioLength (3, value); }, 1, { 9, 3, 0, 0 }, {} },
        { "getLastBankIndex", [] (auto& d) { return d.getLastBankIndex() == 7; }, 1, { 12, 0, 0, 0 }, {} },
        { "getContentChanged", [] (auto& d) { return ! d.getContentChanged(); }, 1, { 13, 0, 0, 0 }, {} },
        { "getPadCrc", [] (auto& d) { return d.getPadCrc (4) == 0; }, 1, { 14, 4, 0, 0 }, {} },
        { "beginPadAudioRead", [] (auto& d) { return d.beginPadAudioRead(); }, 1, { 15, 0, 0, 0 }, {} },
        { "getPadChannels", [] (auto& d) { return d.getPadChannels (6) == 0; }, 1, { 16, 6, 0, 0 }, {} },
        { "getPadNormalise", [] (auto& d) { return ! d.getPadNormalise (6); }, 1, { 16, 6, 0, 0 }, {} },
        { "getBankName", [&] (auto& d) { return d.getBankName (2, text); }, 1, { 17, 2, 0, 0 }, {} },
        { "setBankName", [] (auto& d) { return d.setBankName (2, "Guests"); }, 0, { 17, 2, 0, 0 }, bytesOf ("Guests") },
        { "command18", [] (auto& d) { return d.command18(); }, 0, { 18, 0, 0, 0 }, {} },
        { "clearBank", [] (auto& d) { return d.clearBank (5); }, 0, { 19, 5, 0, 0 }, {} },
        { "getSettingsSize", [&] (auto& d) { return d.getSettingsSize (value); }, 1, { 20, 0, 0, 0 }, {} },
        { "beginSettingsDownload", [] (auto& d) { return d.beginSettingsDownload(); }, 1, { 21, 0, 0, 0 }, {} },
        { "beginSettingsUpload", [] (auto& d) { return d.beginSettingsUpload(); }, 0, { 21, 0, 0, 0 }, {} },
        { "setDateTime", [] (auto& d) { return d.setDateTime (march5th2019()); }, 0, { 22, 0, 0, 0 },
          { 9, 7, 2, 5, 3, 0xE3, 0x07 } },
        { "cancelTransfer", [] (auto& d) { return d.cancelTransfer(); }, 0, { 23, 0, 0, 0 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The log is cleared for each case, so every row's expectations see only that case's
        // traffic.
        console.clearCommandLog();
        ASSERT_TRUE (c.operation (device));

        const auto log = received();
        // A write with no data, such as the clear-pad case or cancelTransfer, still sends a block,
        // which is all zeros.
        ASSERT_EQ (log.size(), c.mode == 1 ? 1u : 2u);
        // Every command in the table goes to target 3 with a count of 1.
        expectFrame (log[0], c.mode, 3, 1, c.args);

        if (c.mode == 0)
            expectBlock (log[1], c.block);
    }
}

TEST_F (MixdeckDeviceTest, ConnectingReadsTheFirmwareVersion)
{
    // The first three values are expected back as major, minor and patch, and the last three as
    // the extra version.
    console.setFirmwareVersion ({ 1, 3, 9, 4, 5, 6 });
    // Disconnecting and then reconnecting leaves only the connect frame in the log, since SetUp
    // has already cleared it.
    device.disconnect();
    EXPECT_FALSE (device.isOpen());

    ASSERT_TRUE (device.connectDevice());
    EXPECT_TRUE (device.isOpen());
    const auto log = received();
    ASSERT_EQ (log.size(), 1u);
    // Connecting sends a single read frame to target 1 with a count of 0 and all arguments zero.
    expectFrame (log[0], 1, 1, 0, { 0, 0, 0, 0 });
    EXPECT_EQ (device.getMajorVersion(), 1);
    EXPECT_EQ (device.getMinorVersion(), 3);
    EXPECT_EQ (device.getPatchVersion(), 9);
    EXPECT_EQ (device.getExtraVersion(), (std::array<std::uint8_t, 3> { 4, 5, 6 }));
    EXPECT_FALSE (device.isAlternateIdentity());

    // Resetting marks the version missing and sets the extra version to 0xFF bytes and the info
    // word to 2048.
    device.resetVersion();
    EXPECT_TRUE (device.isVersionMissing());
    EXPECT_EQ (device.getExtraVersion(), (std::array<std::uint8_t, 3> { 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ (device.getInfoWord(), 2048u);
}

TEST_F (MixdeckDeviceTest, ReadsDecodeTheConsolesAnswers)
{
    Console::Pad pad;
    pad.red = 10;
    pad.green = 20;
    pad.blue = 30;
    pad.style = 1;
    pad.name = "Kick";
    pad.soundSize = 96000;
    pad.checksum = 0xDEADBEEF;
    pad.channels = 2;
    pad.normalise = true;
    console.setPad (9, pad);
    console.setBankName (2, "Guests");
    console.setFreeMemory (12345678);
    console.setLastBankIndex (3);

    std::uint8_t r = 0, g = 0, b = 0, style = 0;
    ASSERT_TRUE (device.getPadColour (9, r, g, b));
    EXPECT_EQ (std::vector<int> ({ r, g, b }), std::vector<int> ({ 10, 20, 30 }));
    ASSERT_TRUE (device.getPadPlayStyle (9, style));
    EXPECT_EQ (style, 1);

    juce::String name;
    ASSERT_TRUE (device.getPadName (9, name));
    EXPECT_EQ (name, "Kick");
    ASSERT_TRUE (device.getBankName (2, name));
    EXPECT_EQ (name, "Guests");

    EXPECT_EQ (device.getPadSize (9), 96000u);
    EXPECT_EQ (device.getPadCrc (9), 0xDEADBEEFu);
    EXPECT_EQ (device.getPadChannels (9), 2);
    EXPECT_TRUE (device.getPadNormalise (9));
    EXPECT_EQ (device.getFreeMemory(), 12345678u);
    EXPECT_EQ (device.getLastBankIndex(), 3);

    std::uint32_t settingsSize = 0;
    ASSERT_TRUE (device.getSettingsSize (settingsSize));
    // The simulator gives a settings size of 1024 without any setup.
    EXPECT_EQ (settingsSize, 1024u);

    // The console-side edits raised the change flag; reading it clears it.
    EXPECT_TRUE (device.getContentChanged());
    // A second read finds the flag cleared by the first.
    EXPECT_FALSE (device.getContentChanged());
}

TEST_F (MixdeckDeviceTest, WritesReachTheConsolesState)
{
    ASSERT_TRUE (device.setPadColour (9, 1, 2, 3));
    ASSERT_TRUE (device.setPadPlayStyle (9, 3));
    ASSERT_TRUE (device.setPadName (9, "Applause"));
    ASSERT_TRUE (device.setBankName (1, "Show"));
    ASSERT_TRUE (device.setDateTime (march5th2019()));

    auto pad = console.pad (9);
    EXPECT_EQ (std::vector<int> ({ pad.red, pad.green, pad.blue, pad.style }), std::vector<int> ({ 1, 2, 3, 3 }));
    EXPECT_EQ (pad.name, "Applause");
    EXPECT_EQ (console.bankName (1), "Show");
    const auto clock = console.clock();
    EXPECT_EQ (std::vector<int> ({ clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second }),
               std::vector<int> ({ 2019, 3, 5, 9, 7, 2 }));
    // Writes from the host leave the simulator's change flag down.
    EXPECT_FALSE (console.contentChanged());

    // Clearing: one pad through command 3, a whole bank through command 19.
    pad.soundSize = 4096;
    console.setPad (9, pad);
    console.setPad (20, pad);
    ASSERT_TRUE (device.beginPadUpload (9, 0, 0, ""));
    EXPECT_EQ (console.pad (9).soundSize, 0u);
    EXPECT_EQ (console.pad (9).name, "");
    ASSERT_TRUE (device.clearBank (2));
    // Pad 20 is expected to belong to bank 2, so clearing the bank returns it to a default Pad.
    EXPECT_EQ (console.pad (20), Console::Pad());
}

TEST_F (MixdeckDeviceTest, NamesAreCutAtACharacterBoundary)
{
    // 62 ASCII bytes and a two-byte character make 64 bytes: the character does not fit.
    const auto longName = juce::String::repeatedString ("a", 62) + juce::String::fromUTF8 ("\xc3\xa9");
    ASSERT_TRUE (device.setBankName (0, longName));
    // Taken whole, the name would need 64 bytes and leave no room for its NUL, so the device drops
    // the two-byte character rather than split it.
    expectBlock (received().back(), std::vector<std::uint8_t> (62, 'a'));

    // A name that fits is sent whole with its NUL.
    console.clearCommandLog();
    // 61 bytes plus two makes 63, which leaves room for the NUL.
    const auto fits = juce::String::repeatedString ("b", 61) + juce::String::fromUTF8 ("\xc3\xa9");
    ASSERT_TRUE (device.setPadName (0, fits));
    auto expected = std::vector<std::uint8_t> (61, 'b');
    expected.push_back (0xC3);
    expected.push_back (0xA9);
    expectBlock (received().back(), expected);
}

TEST_F (MixdeckDeviceTest, NamesReadBackDropACharacterTheConsoleCut)
{
    // The console keeps 16 bytes: 15 ASCII bytes and the first byte of "é" for the first name;
    // the second fits with its "é" whole.
    const auto cut = juce::String::repeatedString ("c", 15) + juce::String::fromUTF8 ("\xc3\xa9");
    const auto whole = juce::String::repeatedString ("w", 14) + juce::String::fromUTF8 ("\xc3\xa9");
    auto pad = console.pad (5);
    pad.name = cut.toStdString();
    console.setPad (5, pad);
    console.setBankName (3, cut.toStdString());
    console.setBankName (4, whole.toStdString());

    juce::String padName, bankName, wholeName;
    ASSERT_TRUE (device.getPadName (5, padName));
    ASSERT_TRUE (device.getBankName (3, bankName));
    ASSERT_TRUE (device.getBankName (4, wholeName));
    EXPECT_EQ (padName, juce::String::repeatedString ("c", 15));
    EXPECT_EQ (bankName, juce::String::repeatedString ("c", 15));
    // Sixteen bytes that end on a whole character are read back unchanged.
    EXPECT_EQ (wholeName, whole);
}

TEST_F (MixdeckDeviceTest, StrayReportsAreDroppedWhileAReplyIsAwaited)
{
    console.setFreeMemory (777);

    // Each stray report sent ahead of the reply must be skipped, whatever its id.
    for (std::uint8_t strayId : { 6, 1, 3 })
    {
        SCOPED_TRACE (strayId);
        console.sendStrayBeforeNextReply (strayId);
        EXPECT_EQ (device.getFreeMemory(), 777u);
    }
}

//==============================================================================
// Replies carry nothing that names their frame: a report waiting before a frame, or right after a
// reply, or a reply whose wait ran out coming later, must not be taken for another frame's answer.

TEST_F (MixdeckDeviceTest, AReportWaitingBeforeAFrameIsDroppedNotTakenForItsAnswer)
{
    console.setFreeMemory (777);
    std::vector<std::uint8_t> unasked (2049, 0);
    unasked[0] = 4;
    unasked[1] = 55;
    console.sendInputReport (unasked);
    // The slip count is taken before the call, so the test can show that each dropped report adds
    // exactly one.
    const auto slips = device.getSlips();

    EXPECT_EQ (device.getFreeMemory(), 777u);
    EXPECT_EQ (received().size(), 1u) << "the frame is sent once";
    EXPECT_EQ (device.getSlips(), slips + 1);

    // And before a bulk block, whose acknowledgement it would be taken for.
    console.sendInputReport (unasked);
    const MixdeckDevice::Block block {};
    const juce::ScopedLock sl (device.getLock());
    // As in every direct low-level call in these tests, the device lock is held around it.
    EXPECT_TRUE (device.writeBlock (block.data()));
    EXPECT_EQ (device.getSlips(), slips + 2);
}

TEST_F (MixdeckDeviceTest, AStrayTakenForAReplyIsCaughtAtTheEndOfItsStepsWhichRunAgain)
{
    // The stray comes first and is taken for the answer; the reply right behind it is the slip that
    // the steps' end finds once the line is quiet, and the steps run again.
    console.setFreeMemory (777);
    // Only the first reply is faulted, so the second run of the steps gets the true answer.
    console.faultReply (1, { sim::Fault::Kind::strayFirst, 0, 4 });

    std::vector<std::uint32_t> answers;
    EXPECT_EQ (device.runClean ([&] { answers.push_back (device.getFreeMemory()); }), ConsoleOutcome::whole);

    // The first run took the stray's content, 0, as its answer. The rerun got 777.
    EXPECT_EQ (answers, (std::vector<std::uint32_t> { 0, 777 }));
    EXPECT_EQ (received().size(), 2u);
    // A further exchange getting the simulator's last bank index of 7 shows that the late reply
    // was consumed and the line is back in step.
    EXPECT_EQ (device.getLastBankIndex(), 7);
}

TEST_F (MixdeckDeviceTest, StepsEndWithWhatTheConsoleDid)
{
    // Steps that end clean, slip on every run, or lose their console; the outcome names which,
    // and only the one given up stands for a wait.
    const struct
    {
        const char* name;
        std::function<void (Console&)> arrange;
        ConsoleOutcome expected;
        std::size_t framesSent;
    } cases[] = {
        { "clean", [] (Console&) {}, ConsoleOutcome::whole, 1 },
        { "astray on every run", [] (Console& c) { c.setStrayBeforeEveryReply (true); }, ConsoleOutcome::repliesAstray, 3 },
        { "unplugged", [] (Console& c) { c.unplug(); }, ConsoleOutcome::consoleGone, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The console is reset and reconnected for each case, because the previous case may have
        // left it unplugged or sending strays.
        console.setStrayBeforeEveryReply (false);
        console.plug();
        ASSERT_TRUE (device.isDevicePresent());
        ASSERT_TRUE (device.connectDevice());
        console.clearCommandLog();
        const auto mark = device.markOutcomes();

        c.arrange (console);
        const auto outcome = device.runClean ([&] { device.getFreeMemory(); });

        EXPECT_EQ (outcome, c.expected);
        EXPECT_EQ (received().size(), c.framesSent);

        // Only a failed outcome is given up, so outcomeSince reports each case's own outcome.
        if (outcome != ConsoleOutcome::whole)
            device.giveUp (outcome);

        EXPECT_EQ (device.outcomeSince (mark), c.expected);
    }
}

TEST_F (MixdeckDeviceTest, AReplyThatComesAfterItsRetryIsNotTakenForALaterAnswer)
{
    // A console answering a second late: the first free-memory reply comes 5.5 s after the
    // second, during the next read, whose own answer follows it.
    auto pad = console.pad (9);
    pad.soundSize = 96000;
    console.setPad (9, pad);
    console.setFreeMemory (777);
    // With each reply already a second late, the extra 5.5 s puts the first free-memory reply
    // after the retry's own answer.
    console.setReplyDelay (1000);
    console.faultReply (1, { sim::Fault::Kind::delay, 5500, 0 });

    EXPECT_EQ (device.getFreeMemory(), 777u);
    EXPECT_EQ (device.getPadSize (9), 96000u);

    std::vector<int> commands;
    for (const auto& entry : received())
        commands.push_back (entry.command());
    // 8 and 7 are the first arguments of getFreeMemory and getPadSize in the table above. Each
    // frame is sent twice: the late reply arriving during the pad-size read makes that read run
    // again instead of taking it as its answer.
    EXPECT_EQ (commands, (std::vector<int> { 8, 8, 7, 7 }));
}

TEST_F (MixdeckDeviceTest, NothingIsSentWhileTheRecordIsClosed)
{
    // This device is never connected, so its record stays closed for every call below.
    MixdeckDevice closed;
    juce::String name = "kept";
    std::uint8_t style = 9;

    const auto elapsed = millisecondsFor ([&] {
        EXPECT_EQ (closed.getPadSize (1), 0u);
        EXPECT_FALSE (closed.getPadNormalise (1));
        EXPECT_FALSE (closed.getPadName (1, name));
        EXPECT_FALSE (closed.getPadPlayStyle (1, style));
        EXPECT_FALSE (closed.setPadName (1, "x"));
        EXPECT_FALSE (closed.getContentChanged());
        EXPECT_FALSE (closed.queryInfo());
    });

    // Well under one 2000 ms read wait, so none of the seven calls waited for a reply.
    EXPECT_LT (elapsed, 2500) << "no reply is waited for";
    EXPECT_EQ (name, "kept");
    EXPECT_EQ (style, 9);
    EXPECT_TRUE (received().empty());
    // A failed queryInfo leaves the version missing.
    EXPECT_TRUE (closed.isVersionMissing());
}

TEST_F (MixdeckDeviceTest, TheInformationQueryFillsTheInfoWordAndExtraVersion)
{
    console.setFirmwareVersion ({ 1, 5, 0, 7, 2, 3 });
    ASSERT_TRUE (device.queryInfo());
    EXPECT_EQ (device.getExtraVersion(), (std::array<std::uint8_t, 3> { 7, 2, 3 }));
    EXPECT_EQ (device.getInfoWord(), 2048u);
}

//==============================================================================
// Replies the console simulator never sends.

class ScriptedReplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connect in SetUp is answered with an empty report 4.
        console.setAnswers ({ ScriptedConsole::report (4, {}) });
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (device.connectDevice());
    }

    testsupport::PrivateBus bus;
    ScriptedConsole console;
    MixdeckDevice device;
};

TEST_F (ScriptedReplyTest, ANameOfSixteenBytesWithoutNulBecomesSixteenCharacters)
{
    // A 64-byte answer with no NUL is read as only its first 16 bytes.
    console.setAnswers ({ ScriptedConsole::report (4, std::vector<std::uint8_t> (64, 'x')) });
    juce::String name;
    ASSERT_TRUE (device.getPadName (0, name));
    EXPECT_EQ (name, juce::String::repeatedString ("x", 16));
}

TEST_F (ScriptedReplyTest, ABulkWaitTakesReportSixOnly)
{
    // Byte i holds i * 7 cut to eight bits, so a block that was shifted or cut short would not
    // match.
    std::vector<std::uint8_t> block (2048);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (std::uint8_t) (i * 7);

    // Reports 4 and 3 come first and must be passed over; only report 6's 2048 bytes end the wait.
    console.setAnswers ({ ScriptedConsole::report (4, { 1, 2, 3 }), ScriptedConsole::report (3, { 9 }),
                          ScriptedConsole::report (6, block) });

    const juce::ScopedLock sl (device.getLock());
    const std::uint8_t query[9] = { 'I' };
    ASSERT_TRUE (device.writeInfoReport (query));
    MixdeckDevice::Block out;
    ASSERT_TRUE (device.AwaitHidReport3 (out.data()));
    EXPECT_TRUE (std::equal (block.begin(), block.end(), out.begin()));
}

TEST_F (ScriptedReplyTest, TheInformationWaitTakesTheFirstReportStartingWithI)
{
    // The report-4 answer with 'X' is skipped. For report 7, the bytes after 'I', 'A' are expected
    // to give the extra version 9, 5, 2 and, read low byte first, the info word 0x2010.
    console.setAnswers ({ ScriptedConsole::report (4, { 'X' }),
                          ScriptedConsole::report (7, { 'I', 'A', 0x52, 0x09, 0x10, 0x20, 0, 0 }) });
    ASSERT_TRUE (device.queryInfo());
    EXPECT_EQ (device.getExtraVersion(), (std::array<std::uint8_t, 3> { 9, 5, 2 }));
    EXPECT_EQ (device.getInfoWord(), 0x2010u);
}

//==============================================================================
// Cases that wait out the reply time-outs: each runs as a test of its own, in parallel.

TEST_F (MixdeckDeviceTest, AReadWhoseReplyNeverComesFailsAfterThreeAttemptsWithAZeroAnswer)
{
    // Three replies dropped means every attempt fails.
    console.dropReplies (3);
    Frame data;
    // The 0xAA fill shows that a failed read leaves data zeroed rather than untouched.
    data.fill (0xAA);
    bool ok = true;
    const auto mark = device.markOutcomes();

    const auto elapsed = millisecondsFor ([&] {
        const juce::ScopedLock sl (device.getLock());
        // Mode 1 to target 3 with a count of 1 and argument 8 is the same frame that getFreeMemory
        // sends.
        ok = device.sendCommand (1, 3, 1, { 8, 0, 0, 0 }, data);
    });

    EXPECT_FALSE (ok);
    EXPECT_EQ (data, Frame {});
    EXPECT_EQ (received().size(), 3u);
    EXPECT_EQ (device.getLineOutcome(), ConsoleOutcome::consoleSilent);
    EXPECT_EQ (device.outcomeSince (mark), ConsoleOutcome::consoleSilent) << "the operation is given up for its wait";
    // Three attempts, each waiting out roughly a five-second reply time-out.
    EXPECT_GE (elapsed, 3 * 4999);
    EXPECT_LT (elapsed, 3 * 7000);

    // The console answers again: the next exchange works.
    EXPECT_EQ (device.getLastBankIndex(), 7);
}

TEST_F (MixdeckDeviceTest, AWriteWhoseFinalReplyIsLostSendsTheSameBlockAgain)
{
    // Only the reply that ends the write is lost, so the whole frame-and-block pair is sent again.
    console.dropNextFinalReply();
    ASSERT_TRUE (device.setPadName (4, "Again"));

    const auto log = received();
    ASSERT_EQ (log.size(), 4u);
    expectFrame (log[0], 0, 3, 1, { 2, 4, 0, 0 });
    expectBlock (log[1], bytesOf ("Again"));
    expectFrame (log[2], 0, 3, 1, { 2, 4, 0, 0 });
    expectBlock (log[3], bytesOf ("Again"));
    EXPECT_EQ (console.pad (4).name, "Again");
}

TEST_F (MixdeckDeviceTest, WriteBlockCountsTheWriteNotTheAcknowledgement)
{
    MixdeckDevice::Block block {};
    const juce::ScopedLock sl (device.getLock());

    // The console does not acknowledge this bulk block: the wait runs out, the write still counts.
    console.withholdNextBlockAcknowledgement();
    bool written = false;
    // Withholding the acknowledgement makes the call wait out its full time-out of at least 5000
    // ms, yet it still reports the block as written.
    EXPECT_GE (millisecondsFor ([&] { written = device.writeBlock (block.data()); }), 5000.0);
    EXPECT_TRUE (written);
    EXPECT_EQ (console.bulkBlocksReceived(), 1);

    // Once the record is closed, writeBlock fails.
    device.getRecord().close();
    EXPECT_FALSE (device.writeBlock (block.data()));
}
} // namespace
