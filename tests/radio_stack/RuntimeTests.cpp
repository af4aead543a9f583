/*
 * Tests the runtime's lifecycle, timers and mail routing with a test driver and two test
 * components, on a tick the test sets by hand. gfStart initialises the registry. gfDriverState
 * reports the module coming and going, which starts and stops the components in turn, and
 * gfDispatch runs the timers that are due. Each test reads the state and timer hooks and the
 * components' call log. TearDown stops the runtime and clears the hooks, so no callback reaches a
 * fixture that no longer exists.
 */
#include "radio_stack/TestComponent.h"
#include "radio_stack/TraceCapture.h"

#include "engine/radio/GfMailFields.h"
#include "engine/radio/GfRuntime.h"

#include <gtest/gtest.h>

using namespace radiotest;
using Lines = std::vector<std::string>;

namespace
{
/** The runtime on a tick the test moves, with the hooks recorded. */
class Runtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime reads time only through this source, so the tick changes only when a test
        // moves it.
        gfSetTickSource ([this] { return tick; });
        gfSetStateHook ([this] (int state) { states.push_back (state); });
        gfSetTimerHook ([this] (int due) { timerHook.push_back (due); });
    }

    void TearDown() override
    {
        gfStop();
        gfSetTickSource (nullptr);
        gfSetStateHook (nullptr);
        gfSetTimerHook (nullptr);
    }

    // Starts the runtime and drops the init calls and states this caused, so a test checks only
    // what follows.
    void startWith (std::vector<GfDescriptor*> registry)
    {
        gfStart (registry);
        log.take();
        states.clear();
    }

    // Moves the tick by ms, then lets the runtime run whatever became due; advance (0) dispatches
    // with no time passing.
    void advance (std::uint32_t ms)
    {
        tick += ms;
        gfDispatch();
    }

    std::uint32_t tick = 1000;
    std::vector<int> states, timerHook;
    CallLog log;
    TraceCapture trace;
    TestDriver driver { log };
    // Listed before first in the registries below, yet handled after it, as the logs show.
    TestComponent later { log, "Later", 4 };
    TestComponent first { log, "First", 3 };
};
}

TEST_F (Runtime, ModuleComingAndGoingStartsAndStopsTheComponents)
{
    gfStart ({ &driver, &later, &first });
    // gfStart reports states 1 then 2, and initialises the components before the driver, First
    // before Later.
    EXPECT_EQ (states, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (log.take(), (Lines { "init First", "init Later", "init TestDriver" }));

    gfDriverState (driver, gfDevicePresent);
    EXPECT_EQ (gfState(), 4);
    // Components start one at a time, each reporting success before the next one starts.
    EXPECT_EQ (log.take(), (Lines { "start First", "status First RSS_SUCCESS", "start Later", "status Later RSS_SUCCESS" }));

    gfDriverState (driver, gfDeviceAbsent);
    EXPECT_EQ (gfState(), 2);
    // Components stop in the order they started.
    EXPECT_EQ (log.take(), (Lines { "stop First", "status First RSS_STALLED", "stop Later", "status Later RSS_STALLED" }));
    EXPECT_EQ (gfActiveDriver(), nullptr);

    gfDriverState (driver, gfDevicePresent);
    EXPECT_EQ (gfState(), 4);
    log.take();

    gfStop();
    EXPECT_EQ (log.take(), (Lines { "stop First", "status First RSS_STALLED", "stop Later", "status Later RSS_STALLED",
                                    "exit First", "exit Later", "exit TestDriver" }));
    // The whole trail: 1 and 2 from starting, 3 and 4 on each arrival, 2 on leaving, then 5 and 0
    // from gfStop.
    EXPECT_EQ (states, (std::vector<int> { 1, 2, 3, 4, 2, 3, 4, 5, 0 }));
}

TEST_F (Runtime, FirstEnumerationWithoutAModuleTellsTheStateAgain)
{
    startWith ({ &driver, &first });
    // With no module yet, a completed enumeration repeats state 2 to the hook. Once a module has
    // come, it reports nothing.
    gfDriverState (driver, gfEnumerationComplete);
    EXPECT_EQ (states, (std::vector<int> { 2 }));

    gfDriverState (driver, gfDevicePresent);
    states.clear();
    gfDriverState (driver, gfEnumerationComplete);
    EXPECT_TRUE (states.empty());
}

TEST_F (Runtime, APendingStartTimesOutAndTheSequenceRunsAgain)
{
    later.startResult = RSS_PENDING;
    startWith ({ &driver, &later, &first });

    gfDriverState (driver, gfDevicePresent);
    EXPECT_EQ (gfState(), 3);
    // A pending start gets 30000 ms before it times out.
    EXPECT_EQ (gfNextDue(), 30000);
    log.take();

    // 29999 ms is one short of the timeout, so nothing may happen yet.
    advance (29999);
    EXPECT_TRUE (log.take().empty());
    advance (1);
    EXPECT_TRUE (trace.contains ("Error: Start timeout for Later."));
    EXPECT_EQ (log.take(), (Lines { "stop First", "status First RSS_STALLED", "stop Later", "status Later RSS_STALLED" }));
    EXPECT_EQ (gfState(), 3);
    // After the timeout every component is stopped, and the sequence is retried 5000 ms later,
    // still in state 3.
    EXPECT_EQ (gfNextDue(), 5000);

    // The next attempt starts from the first component; this time the pending one completes.
    advance (5000);
    EXPECT_EQ (log.take(), (Lines { "start First", "status First RSS_SUCCESS", "start Later" }));
    gfComponentStarted (later, RSS_SUCCESS);
    EXPECT_EQ (log.take(), (Lines { "status Later RSS_SUCCESS" }));
    EXPECT_EQ (gfState(), 4);

    // The sequence timer is stopped: it never fires again.
    advance (40000);
    EXPECT_EQ (gfNextDue(), -1);
    EXPECT_TRUE (log.take().empty());
}

TEST_F (Runtime, AFailedStartIsRetriedWholeLaterAndAtOnceAfterAReset)
{
    const std::pair<std::uint8_t, int> cases[] = { { RSS_FAILED, 5000 }, { RSS_RESET, 1 } };

    for (const auto& [status, retryMs] : cases)
    {
        SCOPED_TRACE (gfStatusName (status));
        first.startResult = status;
        startWith ({ &driver, &later, &first });
        gfDriverState (driver, gfDevicePresent);

        // A failed start of First stops every component, Later included, though Later was never
        // started.
        EXPECT_EQ (log.take(), (Lines { "start First", "stop First", "status First RSS_STALLED", "stop Later", "status Later RSS_STALLED" }));
        EXPECT_EQ (gfState(), 3);
        // RSS_FAILED waits 5000 ms before the retry, while RSS_RESET retries after 1 ms.
        EXPECT_EQ (gfNextDue(), retryMs);

        first.startResult = RSS_SUCCESS;
        advance (static_cast<std::uint32_t> (retryMs));
        EXPECT_EQ (gfState(), 4);
        // Stops the runtime in each case, so the next startWith begins afresh.
        gfStop();
    }
}

TEST_F (Runtime, TimersRunOnTheTick)
{
    startWith ({ &driver });
    std::vector<std::string> fired;
    GfTimer a, b, c;
    gfTimerInit (a, "A", [&] { fired.push_back ("A"); }, nullptr);
    gfTimerInit (b, "B", [&] { fired.push_back ("B"); }, nullptr);
    gfTimerInit (c, "C", [&] { fired.push_back ("C"); }, nullptr);

    // A 0 ms timer waits for the tick to move; a dispatch in the same millisecond still reports.
    gfTimerStart (a, 0);
    // The timer hook hears 0 as soon as a 0 ms timer starts.
    EXPECT_EQ (timerHook.back(), 0);
    timerHook.clear();
    advance (0);
    EXPECT_TRUE (fired.empty());
    EXPECT_EQ (timerHook, (std::vector<int> { 0 }));
    advance (1);
    EXPECT_EQ (fired, (Lines { "A" }));
    EXPECT_EQ (timerHook.back(), -1);

    gfTimerStart (b, 100);
    EXPECT_EQ (gfNextDue(), 100);
    advance (50);
    EXPECT_EQ (gfNextDue(), 50);

    // Started 10 ms after the last dispatch: those 10 ms are added, as the next dispatch takes them off.
    tick += 10;
    gfTimerStart (c, 20);
    EXPECT_EQ (gfNextDue(), 30);
    EXPECT_EQ (timerHook.back(), 30);
    advance (20);
    EXPECT_EQ (fired, (Lines { "A", "C" }));
    // Advancing 20 more ms makes 30 ms since the last dispatch, so C fires and B's 50 ms shrink to
    // 20.
    EXPECT_EQ (gfNextDue(), 20);

    gfTimerStop (b);
    advance (500);
    EXPECT_EQ (fired, (Lines { "A", "C" }));
    // With B stopped no timer is left, so the hook hears -1.
    EXPECT_EQ (timerHook.back(), -1);

    // A timer restarted from its own callback runs again.
    gfTimerInit (a, "A", [&] { fired.push_back ("A"); if (fired.size() < 4) gfTimerStart (a, 5); }, nullptr);
    gfTimerStart (a, 5);
    advance (5);
    advance (5);
    // The callback restarts A only while fewer than four names are recorded, so A stops after its
    // second run here.
    EXPECT_EQ (fired, (Lines { "A", "C", "A", "A" }));
}

TEST_F (Runtime, MailsReachEverySubscriberInOrderAndShortOnesNone)
{
    Lines calls;
    // Each subscriber records its name, the mail's third byte and the length it got.
    auto subscriber = [&] (const char* who) {
        return [&calls, who] (const std::uint8_t* mail, std::size_t length) {
            calls.push_back (std::string (who) + " " + std::to_string (mail[2]) + " " + std::to_string (length));
        };
    };
    // Each entry is a mail id, a least length and a callback. A mail's bytes 0 and 1 hold its id
    // low byte first, so { 0x01, 0x4F } is 0x4F01.
    later.subscribed = { { 0x4F01, 3, subscriber ("Later") } };
    first.subscribed = { { 0x4F01, 3, subscriber ("First") }, { 0x4F07, 16, subscriber ("Block") } };
    startWith ({ &driver, &later, &first });

    const std::uint8_t enable[] = { 0x01, 0x4F, 7 };
    gfReceiveMail (1, enable, sizeof (enable));
    // Both subscribers of 0x4F01 get the mail, First before Later.
    EXPECT_EQ (calls, (Lines { "First 7 3", "Later 7 3" }));
    calls.clear();

    const std::uint8_t unknown[] = { 0x99, 0x4F, 1 };
    gfReceiveMail (1, unknown, sizeof (unknown));
    const std::uint8_t shortBlock[] = { 0x07, 0x4F, 1, 0, 0, 0 };
    gfReceiveMail (1, shortBlock, sizeof (shortBlock));
    // One byte cannot hold an id, so no subscriber hears this mail.
    gfReceiveMail (1, enable, 1);
    // The unknown id and the cut-off mails reach nobody; only the short 0x4F07 mail is traced.
    EXPECT_TRUE (calls.empty());
    EXPECT_TRUE (trace.contains ("Short mail 0x4F07 for First dropped: 6 of 16 bytes."));

    // Sending needs a module: without one the mail is dropped.
    gfmail::Writer (0, 0xF066, 2).send();
    EXPECT_TRUE (driver.sent.empty());

    gfDriverState (driver, gfDevicePresent);
    gfmail::Writer (0, 0xF066, 2).send();
    ASSERT_EQ (driver.sent.size(), 1u);
    // A 2-byte mail, only its id, makes an 8-byte frame: 6 header bytes plus the mail, with the
    // id's low byte 0x66 at index 6.
    EXPECT_EQ (driver.sent[0].size(), 8u);
    EXPECT_EQ (driver.sent[0][6], 0x66);

    // A mail goes out whole or not at all: fields beyond its length are not written, and a length
    // that no frame's size field can announce gives no mail.
    gfmail::Writer (0, 0xF066, 4).put16 (1).put8 (2).send();
    gfmail::Writer (0, 0xF066, GfMail::maxMailLength + 1).send();
    EXPECT_EQ (driver.sent.size(), 1u);
    EXPECT_TRUE (trace.contains ("Mail 0xF066 not sent: its fields do not fit in 4 bytes."));
    EXPECT_TRUE (trace.contains ("Mail 0xF066 not sent: its fields do not fit in 65533 bytes."));

    gfmail::Writer (0, 0xF066, GfMail::maxMailLength).send();
    ASSERT_EQ (driver.sent.size(), 2u);
    // The trace above shows maxMailLength is 65532, so the size field is 65532 + 3 = 65535,
    // 0xFFFF, in bytes 1 and 2.
    EXPECT_EQ (driver.sent[1].size(), GfMail::maxMailLength + 6);
    EXPECT_EQ (driver.sent[1][1], 0xFF);
    EXPECT_EQ (driver.sent[1][2], 0xFF);
}

TEST_F (Runtime, RegistryMistakesAreTraced)
{
    TestComponent namedAsBase { log, "GfComponent", 1 };
    TestComponent unknownBase { log, "Odd", 1, "GfWidget" };
    startWith ({ &namedAsBase, &unknownBase });

    // A component using the base class name and one naming an unknown base are each traced, and so
    // is the missing driver.
    EXPECT_TRUE (trace.contains ("Error: Derived class uses name of base class \"GfComponent\""));
    EXPECT_TRUE (trace.contains ("Error: Unknown base class \"GfWidget\" for derived class \"Odd\""));
    EXPECT_TRUE (trace.contains ("Error: No target interface driver found."));
    gfStop();
    // At stop only the component named GfComponent gets an exit call; Odd gets none.
    EXPECT_EQ (log.take(), (Lines { "exit GfComponent" }));
}
