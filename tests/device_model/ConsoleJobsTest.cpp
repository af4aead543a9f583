// The console jobs against the simulated console.

#include "ConsoleFixture.h"

#include "support/WaitUntil.h"

using namespace devicetest;

namespace
{
class ConsoleJobs : public ConsoleTest
{
};

} // namespace

TEST_F (ConsoleJobs, ConnectingReadsEverythingInOrderAndNotifiesOnce)
{
    comms->onConnectionChanged (true);
    drainAndDeliver();

    auto expected = fullRereadExchanges();
    ASSERT_EQ (expected.size(), 456u);
    expected.insert (expected.begin(), { 12, 0 });
    expected.emplace_back (8, 0);
    expected.emplace_back (12, 0);
    EXPECT_EQ (frames(), expected);

    for (const auto& entry : console.commandLog())
    {
        EXPECT_EQ (entry.mode(), 1);
        EXPECT_EQ (entry.target(), 3);
    }

    EXPECT_EQ (journal, juce::StringArray ({ "page:data:connected", "page:memory:connected" }));

    const auto& model = comms->getShowData();
    testsupport::expectModelMatchesConsole (model, console);
    EXPECT_EQ (model.getPad (0).crc, "");
    EXPECT_EQ (model.getPad (1).crc, "12400000_10000000");
    EXPECT_EQ (model.getFreeMemory(), 5u * 1048576u);
    EXPECT_EQ (model.getLastBankIndex(), 5);
}

TEST_F (ConsoleJobs, PollAsksOnlyForChangesWhileNothingChanged)
{
    comms->pollDevice();
    drainAndDeliver();
    comms->pollDevice();
    drainAndDeliver();

    EXPECT_EQ (frames(), (std::vector<Exchange> { { 13, 0 }, { 13, 0 } }));
    EXPECT_TRUE (journal.isEmpty());
}

TEST_F (ConsoleJobs, PollsDoNotPileUpBehindABusyQueue)
{
    // The timer goes on ticking while the queue is held up (a slow or muted console): one poll
    // waits, the others are not queued.
    juce::WaitableEvent release;
    comms->addJob ([&] { release.wait (10000); });

    for (int tick = 0; tick < 20; ++tick)
        comms->pollDevice();

    release.signal();
    drainAndDeliver();
    EXPECT_EQ (frames(), (std::vector<Exchange> { { 13, 0 } }));

    // Once it has run, the next tick polls again, and a poll dropped by a cancel does not block
    // the ones after it.
    comms->pollDevice();
    drainAndDeliver();
    comms->addJob ([&] { release.wait (10000); });
    comms->pollDevice();
    comms->cancelPendingJobs();
    release.signal();
    drainAndDeliver();
    comms->pollDevice();
    drainAndDeliver();
    EXPECT_EQ (frames(), (std::vector<Exchange> { { 13, 0 }, { 13, 0 }, { 13, 0 } }));

    // A poll that is running when the queue is cancelled ends only after the next tick queued
    // another: the tick after that must still find that one queued. The running poll is held
    // at the device lock, which it waits for without looking at its stop request.
    console.clearCommandLog();
    auto& deviceLock = DeviceManager::getInstance()->getDevice().getLock();
    deviceLock.enter();
    comms->pollDevice();
    juce::Thread::sleep (100);   // time for it to start; the outcome below holds either way once fixed
    comms->cancelPendingJobs();

    // A fresh hold: the release above may still be signalled, if the cancel came before its job
    // started waiting.
    juce::WaitableEvent pollEnded, hold;
    comms->addJob ([&] { pollEnded.signal(); hold.wait (10000); });
    comms->pollDevice();
    deviceLock.exit();
    ASSERT_TRUE (pollEnded.wait (5000));

    comms->pollDevice();
    hold.signal();
    drainAndDeliver();
    EXPECT_EQ (frames(), (std::vector<Exchange> { { 13, 0 } }));
}

TEST_F (ConsoleJobs, PollAfterAChangeOnTheConsoleRereadsEverything)
{
    auto pad = console.pad (42);
    pad.name = "Renamed";
    console.setPad (42, pad);   // an edit on the console raises its changed flag

    comms->pollDevice();
    drainAndDeliver();

    auto expected = fullRereadExchanges();
    expected.insert (expected.begin(), { { 13, 0 }, { 12, 0 }, { 8, 0 } });
    EXPECT_EQ (frames(), expected);
    EXPECT_EQ (comms->getShowData().getPad (42).name, "Renamed");
    ASSERT_FALSE (journal.isEmpty());
    EXPECT_EQ (journal[journal.size() - 1], "page:data:connected");

    // The request was consumed: the next poll asks again.
    console.clearCommandLog();
    comms->pollDevice();
    drainAndDeliver();
    EXPECT_EQ (frames(), (std::vector<Exchange> { { 13, 0 } }));
}

TEST_F (ConsoleJobs, RequestedRefreshRereadsWithoutAsking)
{
    comms->requestRefresh();
    comms->pollDevice();
    drainAndDeliver();

    const auto sent = frames();
    ASSERT_EQ (sent.size(), 458u);
    EXPECT_EQ (sent[0], Exchange (12, 0));
    EXPECT_EQ (sent[1], Exchange (8, 0));
    testsupport::expectModelMatchesConsole (comms->getShowData(), console);
}

TEST_F (ConsoleJobs, TwoQuickStyleWritesNotifyOnceAfterTheSecond)
{
    std::vector<int> styleSeen;

    struct StyleWatcher : PodcastComms::Listener
    {
        StyleWatcher (PodcastComms& c, std::vector<int>& s) : comms (c), seen (s) {}
        void deviceDataChanged (bool) override { seen.push_back (comms.getShowData().getPad (3).playStyle); }
        PodcastComms& comms;
        std::vector<int>& seen;
    } watcher (*comms, styleSeen);

    // The second write is slow, and the message loop runs while it waits for its replies: the
    // first write's notification, pending by then, must not reach the pages in between.
    comms->addListener (&watcher);
    console.setReplyDelay (100);
    comms->setPadPlayStyle (3, PadData::replay, true);
    comms->setPadPlayStyle (3, PadData::pause, true);
    ASSERT_TRUE (testsupport::waitUntil ([&] { return frames().size() == 2; }, 5000, 1));
    ASSERT_TRUE (pumpUntil ([&] { return console.pad (3).style == PadData::pause; }));
    console.setReplyDelay (0);
    drainAndDeliver();
    comms->removeListener (&watcher);

    EXPECT_EQ (styleSeen, std::vector<int> { PadData::pause });
    EXPECT_EQ (console.pad (3).style, PadData::pause);
}

TEST_F (ConsoleJobs, WritesReachTheConsoleAndTheModel)
{
    comms->setPadColour (9, juce::Colour (0x80102030), true);
    comms->setPadName (9, "Applause");
    comms->setBankName (1, "Interviews");
    comms->setPadPlayStyle (9, PadData::play, false);
    drainAndDeliver();

    const auto pad = comms->getShowData().getPad (9);
    EXPECT_EQ (pad.colour, 0xff102030u);
    EXPECT_EQ (pad.name, "Applause");
    EXPECT_EQ (pad.playStyle, PadData::play);
    EXPECT_EQ (comms->getShowData().getBankName (1), "Interviews");

    const auto consolePad = console.pad (9);
    EXPECT_EQ (std::make_tuple (consolePad.red, consolePad.green, consolePad.blue),
               std::make_tuple ((std::uint8_t) 0x10, (std::uint8_t) 0x20, (std::uint8_t) 0x30));
    EXPECT_EQ (consolePad.name, "Applause");
    EXPECT_EQ (console.bankName (1), "Interviews");

    // Only the colour write asked for a notification; name and bank name never notify, and the
    // style write that followed it must not swallow it.
    EXPECT_EQ (journal, juce::StringArray ({ "page:data:connected" }));
}

TEST_F (ConsoleJobs, AFailedWriteLeavesTheModelUnchanged)
{
    comms->getShowData().setPadName (4, "Before");
    console.unplug();
    ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));

    comms->setPadName (4, "After");
    comms->setPadColour (4, juce::Colours::red, true);
    drainAndDeliver();

    EXPECT_EQ (comms->getShowData().getPad (4).name, "Before");
    EXPECT_EQ (comms->getShowData().getPad (4).colour, PadData::defaultColour);
    EXPECT_TRUE (journal.isEmpty());
}

TEST_F (ConsoleJobs, ClearingPadsAndBanks)
{
    // The model holds the console's pad and memory, as the connection read them.
    comms->onConnectionChanged (true);
    drainAndDeliver();
    console.clearCommandLog();
    journal.clear();
    console.setFreeMemory (6u * 1048576u);

    comms->clearPad (20, true);
    drainAndDeliver();

    auto log = console.commandLog();
    ASSERT_EQ (log.size(), 3u);   // frame, its all-zero data block, and the free memory read after
    EXPECT_EQ (log[0].command(), 3);
    EXPECT_EQ (log[0].mode(), 0);
    EXPECT_EQ (log[0].argument (0), 20);
    EXPECT_EQ (log[0].argument (1), 0);
    EXPECT_TRUE (std::all_of (log[1].bytes.begin(), log[1].bytes.end(), [] (auto b) { return b == 0; }));
    EXPECT_EQ (log[2].command(), 8);
    EXPECT_EQ (console.pad (20).soundSize, 0u);
    EXPECT_EQ (journal, juce::StringArray ({ "page:data:connected", "page:memory:connected" }));

    // Nothing reads the console again: the model has the emptied pad, and the console's memory.
    testsupport::expectModelMatchesConsole (comms->getShowData(), console);
    EXPECT_EQ (comms->getShowData().getFreeMemory(), console.freeMemory());

    console.clearCommandLog();
    journal.clear();
    comms->clearAllBanks();
    EXPECT_TRUE (comms->getShowData().getBankName (3).isEmpty());
    drainAndDeliver();

    EXPECT_EQ (frames(), (std::vector<Exchange> { { 19, 7 }, { 19, 6 }, { 19, 5 }, { 19, 4 },
                                                  { 19, 3 }, { 19, 2 }, { 19, 1 }, { 19, 0 } }));
    EXPECT_EQ (journal, juce::StringArray ({ "page:data:connected" }));
}

TEST_F (ConsoleJobs, AConnectionsReadThatSlipsRunAfterRunIsGivenUpAsRepliesAstray)
{
    // Every reply has a report of its kind before it: each read takes that for its answer, and the
    // real reply behind it shows the slip. The wait for the jobs ends with what happened.
    console.setStrayBeforeEveryReply (true);
    comms->onConnectionChanged (true);
    EXPECT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::repliesAstray);

    console.setStrayBeforeEveryReply (false);
    comms->onConnectionChanged (true);
    EXPECT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    testsupport::expectModelMatchesConsole (comms->getShowData(), console);
}

TEST_F (ConsoleJobs, ClockAndCancelCommands)
{
    // The console keeps whole seconds.
    const auto before = juce::Time (juce::Time::currentTimeMillis() / 1000 * 1000);
    comms->syncDeviceTime();
    comms->cancelDeviceTransfer();
    drainAndDeliver();
    const auto after = juce::Time::getCurrentTime();

    EXPECT_EQ (frames(), (std::vector<Exchange> { { 22, 0 }, { 23, 0 } }));

    const auto clock = console.clock();
    ASSERT_TRUE (clock.set);
    const juce::Time consoleTime (clock.year, clock.month - 1, clock.day, clock.hour, clock.minute, clock.second, 0, true);
    EXPECT_GE (consoleTime.toMilliseconds(), before.toMilliseconds());
    EXPECT_LE (consoleTime.toMilliseconds(), after.toMilliseconds());
    EXPECT_TRUE (journal.isEmpty());
}

TEST_F (ConsoleJobs, UnpluggingDuringTheRereadFailsTheRestAtOnce)
{
    comms->onConnectionChanged (true);
    drainAndDeliver();
    testsupport::expectModelMatchesConsole (comms->getShowData(), console);

    comms->onConnectionChanged (true);
    ASSERT_TRUE (pumpUntil ([this] { return console.commandLog().size() >= 100; }));
    console.unplug();

    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (comms->waitUntilIdle());
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 4000u) << "short of even one 4999 ms reply wait";

    const auto& model = comms->getShowData();
    EXPECT_EQ (model.getFreeMemory(), 0u);
    EXPECT_EQ (model.getLastBankIndex(), 0);

    // Pads of the last bank were read after the unplug: sizes, keys and flags fall to 0, names
    // and colours keep what the first read found.
    for (int i = 56; i < 64; ++i)
    {
        const auto pad = model.getPad (i);
        EXPECT_EQ (pad.jingleSize, 0) << i;
        EXPECT_TRUE (pad.crc.isEmpty()) << i;
        EXPECT_FALSE (pad.normalise) << i;
        EXPECT_EQ (pad.name, juce::String (console.pad (i).name)) << i;
        EXPECT_EQ (pad.playStyle, console.pad (i).style) << i;
        EXPECT_EQ (pad.colour & 0xffu, console.pad (i).blue) << i;
    }

    EXPECT_EQ (model.getBankName (7), "Show 7");
}

TEST_F (ConsoleJobs, DeletingTheServiceAbandonsAReplyWaitAtOnce)
{
    console.dropReplies (3);
    comms->requestFreeMemory (false);
    ASSERT_TRUE (pumpUntil ([this] { return ! console.commandLog().empty(); }));

    comms->removeListener (&listener);
    EXPECT_LT (testsupport::millisecondsFor ([this] { comms.reset(); }), 2500) << "well short of the 4999 ms reply wait";
}
