// The job queue and the notifications, without a console: the device manager never starts
// watching, so every console job fails at once as it does with the console unplugged.

#include "MessageLoop.h"
#include "RecordingListener.h"

#include "device/HidTransport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

using namespace devicetest;

namespace
{
// A polling target that lets a test hold a call in progress: each setPolling notes whether it ran
// on the message thread, signals entered, then blocks on release for up to 10 s before it stores
// the flag and counts the call.
class FakeMainComponent : public PollingTarget
{
public:
    // release is manual-reset and signalled here, so by default every call goes straight through;
    // a test that wants to hold a call resets it first.
    FakeMainComponent() { release.signal(); }

    void setPolling (bool on) override
    {
        // Recorded before the wait, so it shows the thread that entered the call even while the
        // test still holds it.
        calledOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        entered.signal();
        // The 10 s limit keeps a test that never signals from hanging; the flag is then still
        // stored and the call counted.
        release.wait (10000);
        polling = on;
        ++calls;
    }

    bool isPolling() const override { return polling; }

    // Atomic because the job thread writes these and the test thread reads them.
    std::atomic<bool> polling { false };
    std::atomic<int> calls { 0 };
    // Starts true, so a test only sees false if a call really ran off the message thread.
    std::atomic<bool> calledOnMessageThread { true };
    juce::WaitableEvent entered, release { true };
};

class JobQueue : public ::testing::Test
{
protected:
    // comms may already be null when a test deleted the service itself; the listeners come off
    // before deletion, in reverse order of adding.
    void TearDown() override
    {
        if (comms == nullptr)
            return;

        comms->removeListener (&second);
        comms->removeListener (&first);
        comms.reset();
    }

    std::unique_ptr<PodcastComms> comms = std::make_unique<PodcastComms>();
    juce::StringArray journal;
    // Both listeners write to one journal under their own tag, so a test can check the order
    // across listeners.
    RecordingListener first { "first", journal }, second { "second", journal };
};
} // namespace

TEST_F (JobQueue, NotifyAllTellsDataThenMemoryLastListenerFirst)
{
    comms->addListener (&first);
    comms->addListener (&second);

    comms->queueNotifyAll();
    // After the four expected entries, a further 20 ms of pumping lets any extra notification show
    // up in the comparison.
    ASSERT_TRUE (pumpUntil ([&] { return journal.size() == 4; }));
    pumpFor (20);

    EXPECT_EQ (journal, juce::StringArray ({ "second:data:disconnected", "first:data:disconnected",
                                             "second:memory:disconnected", "first:memory:disconnected" }));
}

TEST_F (JobQueue, ALaterValueOverwritesOneNotYetDelivered)
{
    comms->addListener (&first);

    // Memory (2) then data (1), both stored before the message thread runs: only data arrives.
    comms->requestFreeMemory (true);
    comms->resyncAll();
    // Idle covers the queued jobs; the 50 ms pump then delivers what they posted to the message
    // thread.
    ASSERT_TRUE (comms->waitUntilIdle());
    pumpFor (50);

    EXPECT_EQ (journal, juce::StringArray ({ "first:data:disconnected" }));
}

TEST_F (JobQueue, DisconnectionNotifiesAtOnceAndQueuesNothing)
{
    comms->addListener (&first);

    std::atomic<bool> jobRan { false };
    // The disconnection notifies on its own, and a job added after it still runs and lets the wait
    // end whole.
    comms->onConnectionChanged (false);
    comms->addJob ([&] { jobRan = true; });
    ASSERT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    EXPECT_TRUE (jobRan);

    pumpFor (50);
    EXPECT_EQ (journal, juce::StringArray ({ "first:data:disconnected", "first:memory:disconnected" }));
}

TEST_F (JobQueue, ClearAllBanksResetsTheModelAtOnceAndNotifiesData)
{
    comms->addListener (&first);
    auto& model = comms->getShowData();
    model.setPadName (3, "Intro");
    model.setPadJingleSize (3, 500);

    // The model is checked at once, without pumping, so the reset has to happen in the call
    // itself.
    comms->clearAllBanks();

    EXPECT_TRUE (model.getPad (3).name.isEmpty());
    EXPECT_EQ (model.getPad (3).jingleSize, 0);
    EXPECT_TRUE (model.getBankName (0).isEmpty());

    ASSERT_TRUE (pumpUntil ([&] { return journal.size() == 1; }));
    EXPECT_EQ (journal[0], "first:data:disconnected");
}

TEST_F (JobQueue, ClearPadQueuesNothingForAnEmptyPad)
{
    comms->addListener (&first);

    comms->clearPad (12, true);
    ASSERT_TRUE (comms->waitUntilIdle());
    pumpFor (50);
    EXPECT_TRUE (journal.isEmpty());

    // A pad with a sound is cleared and the pages are told even though no console answered.
    comms->getShowData().setPadJingleSize (12, 100);
    comms->clearPad (12, true);
    ASSERT_TRUE (pumpUntil ([&] { return journal.size() == 2; }));
    EXPECT_EQ (journal, juce::StringArray ({ "first:data:disconnected", "first:memory:disconnected" }));
}

TEST_F (JobQueue, JobsRunInOrderOnOneThreadThatIsNotTheMessageThread)
{
    std::mutex lock;
    std::vector<int> order;
    std::set<std::thread::id> threads;

    // Each job records its index and thread under the mutex, because the jobs run on a thread
    // other than the one that reads the results.
    for (int i = 0; i < 200; ++i)
        comms->addJob ([&, i]
        {
            const std::lock_guard<std::mutex> lg (lock);
            order.push_back (i);
            threads.insert (std::this_thread::get_id());
        });

    ASSERT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    ASSERT_EQ (order.size(), 200u);
    EXPECT_TRUE (std::is_sorted (order.begin(), order.end()));
    EXPECT_EQ (threads.size(), 1u);
    // The caller's own thread id is absent, so no job ran on the thread that queued it.
    EXPECT_EQ (threads.count (std::this_thread::get_id()), 0u);
}

TEST_F (JobQueue, WaitUntilIdleIncludesJobsQueuedByJobs)
{
    std::atomic<int> ran { 0 };

    comms->addJob ([&]
    {
        juce::Thread::sleep (50);
        ++ran;
        // This inner job is queued while the outer one runs, so waitForPendingJobs may return
        // before it; hence at least one here and both only after waitUntilIdle.
        comms->addJob ([&] { juce::Thread::sleep (50); ++ran; });
    });

    ASSERT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    EXPECT_GE (ran.load(), 1);

    ASSERT_TRUE (comms->waitUntilIdle());
    EXPECT_EQ (ran.load(), 2);
}

TEST_F (JobQueue, WaitUntilIdleCanBeCancelled)
{
    juce::WaitableEvent release;
    std::atomic<bool> jobEnded { false };
    comms->addJob ([&] { release.wait (10000); jobEnded = true; });

    // The wait ends on the fourth asking, while the job still runs.
    std::atomic<int> asked { 0 };
    // The predicate is asked before each check and cancels the wait once it returns true, on its
    // fourth call, so the wait returns false.
    EXPECT_FALSE (comms->waitUntilIdle ([&] { return ++asked > 3; }));
    EXPECT_EQ (asked, 4);
    EXPECT_FALSE (jobEnded);

    release.signal();
    EXPECT_TRUE (comms->waitUntilIdle());
}

TEST_F (JobQueue, WaitForPendingJobsGivesUpAfterFiveSecondsAndCancelsWhatItWaitedFor)
{
    juce::WaitableEvent release;
    std::atomic<bool> behindRan { false };
    comms->addJob ([&] { release.wait (10000); });
    comms->addJob ([&] { behindRan = true; });

    const auto start = juce::Time::getMillisecondCounter();
    // The first job blocks for up to 10 s; the wait gives up at about 5 s, between 4900 and 8000
    // ms here, and drops the job queued behind it, so behindRan stays false after the release.
    EXPECT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::consoleSilent);
    const auto waited = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (waited, 4900u);
    EXPECT_LT (waited, 8000u);

    release.signal();
    EXPECT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    EXPECT_FALSE (behindRan);
}

TEST_F (JobQueue, WaitForPendingJobsGoesOnWhileJobsKeepFinishing)
{
    // Together far longer than the wait allows for a queue that does not move.
    std::atomic<int> ran { 0 };
    // 40 jobs of 200 ms come to about 8 s, past the 5 s limit, yet each job that finishes keeps
    // the wait going.
    for (int i = 0; i < 40; ++i)
        comms->addJob ([&] { juce::Thread::sleep (200); ++ran; });

    EXPECT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    EXPECT_EQ (ran, 40);
}

TEST_F (JobQueue, CancellingDropsWhatIsQueuedAndStopsTheRunningJob)
{
    juce::WaitableEvent running;
    std::atomic<bool> stopped { false }, queuedWhileStoppingRan { false }, droppedRan { false }, laterRan { false };

    // A job stuck in a console wait, as one is with a console that does not answer.
    comms->addJob ([&]
    {
        running.signal();
        // isAskedToStop is polled every millisecond for up to 10 s, so stopped is true only if the
        // cancel reached this job; the job it then queues must be dropped.
        stopped = testsupport::waitUntil (isAskedToStop, 10000, 1);
        comms->addJob ([&] { queuedWhileStoppingRan = true; });
    });
    comms->addJob ([&] { droppedRan = true; });
    ASSERT_TRUE (running.wait (5000));

    comms->cancelPendingJobs();
    // A job added after the cancel must still run.
    comms->addJob ([&] { laterRan = true; });

    ASSERT_TRUE (comms->waitUntilIdle());
    EXPECT_TRUE (stopped);
    EXPECT_FALSE (droppedRan);
    EXPECT_FALSE (queuedWhileStoppingRan);
    EXPECT_TRUE (laterRan);
}

TEST_F (JobQueue, DeletingTheServiceDropsWhatARunningJobQueues)
{
    // A raw pointer, because the running job calls addJob while comms.reset() is under way, and
    // reset stores the null pointer before it deletes the old object.
    auto* service = comms.get();
    juce::WaitableEvent running;
    std::atomic<bool> lateJobRan { false };

    service->addJob ([&]
    {
        running.signal();
        juce::Thread::sleep (200);   // the deletion is under way by now
        service->addJob ([&] { lateJobRan = true; });
    });

    ASSERT_TRUE (running.wait (5000));
    comms.reset();
    EXPECT_FALSE (lateJobRan);
}

TEST_F (JobQueue, SetPollingWithoutMainComponentDoesNothing)
{
    // With no main component, the polling job has no target, so the flag stays false.
    comms->setPolling (true);
    ASSERT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    EXPECT_FALSE (comms->isPolling());
}

TEST_F (JobQueue, PauseAndResumeReachTheMainComponentOnTheJobThread)
{
    // Lives on the stack, so the test unregisters it before it goes out of scope.
    FakeMainComponent main;
    comms->setMainComponent (&main);

    comms->setPolling (true);
    ASSERT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    EXPECT_TRUE (comms->isPolling());
    EXPECT_FALSE (main.calledOnMessageThread);

    comms->setPolling (false);
    ASSERT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
    EXPECT_FALSE (comms->isPolling());
    EXPECT_EQ (main.calls.load(), 2);

    comms->setMainComponent (nullptr);
}

TEST_F (JobQueue, UnregisteringWaitsForARunningCallAndBlocksLaterOnes)
{
    auto main = std::make_unique<FakeMainComponent>();
    // Reset so that setPolling blocks inside the call, letting the test unregister while the call
    // is running.
    main->release.reset();
    comms->setMainComponent (main.get());

    comms->setPolling (true);
    ASSERT_TRUE (main->entered.wait (5000));

    auto unregistered = std::async (std::launch::async, [&] { comms->setMainComponent (nullptr); });
    // After 200 ms the unregistration is expected to still be waiting for the running call.
    EXPECT_EQ (unregistered.wait_for (std::chrono::milliseconds (200)), std::future_status::timeout);

    main->release.signal();
    unregistered.get();
    // Only the held call reached the component.
    EXPECT_EQ (main->calls.load(), 1);

    // The component may now go; a later resume job must not reach it.
    main.reset();
    // The component is gone: the test passes only if the resume job skips it and the queue still
    // ends whole.
    comms->setPolling (true);
    EXPECT_EQ (comms->waitForPendingJobs(), ConsoleOutcome::whole);
}
