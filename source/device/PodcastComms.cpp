#include "device/PodcastComms.h"

#include "device/DeviceManager.h"
#include "device/MixdeckDevice.h"

JUCE_IMPLEMENT_SINGLETON (PodcastComms)

namespace
{
// A wait for the queue allows this much beyond one reply wait before it takes the console for
// quiet (a reply that the second attempt of an exchange brings comes just after the first gave up).
constexpr int quietMarginMs = 1000;
// How often the wait looks whether the queue or the console moved.
constexpr int movementCheckMs = 50;
}

DeviceManagerBeforePodcastComms::DeviceManagerBeforePodcastComms()
{
    DeviceManager::getInstance();
}

PodcastComms::PodcastComms() = default;

PodcastComms::~PodcastComms()
{
    // The pool, destroyed first as the last member, drops the jobs not yet started and asks a
    // running one to stop: its console waits end at once and it queues nothing more.
    clearSingletonInstance();
}

void PodcastComms::setMainComponent (PollingTarget* target)
{
    const juce::ScopedLock sl (mainComponentLock);
    mainComponent = target;
}

bool PodcastComms::isPolling() const
{
    const juce::ScopedLock sl (mainComponentLock);
    return mainComponent != nullptr && mainComponent->isPolling();
}

void PodcastComms::setPolling (bool on)
{
    addJob ([this, on]
    {
        const juce::ScopedLock sl (mainComponentLock);

        if (mainComponent != nullptr)
            mainComponent->setPolling (on);
    });
}

void PodcastComms::addJob (std::function<void()> job)
{
    // Counting and queueing under one lock keeps the count in the pool's order even when several
    // threads queue at once.
    const std::lock_guard<std::mutex> lg (queueLock);

    // A job asked to stop (it was cancelled, or the service is being deleted and the pool would
    // neither run nor free what it queued) queues nothing more. The test is made under the lock
    // that cancelPendingJobs holds while it asks, so no job slips in between.
    if (auto* current = juce::ThreadPoolJob::getCurrentThreadPoolJob(); current != nullptr && current->shouldExit())
        return;

    const auto number = ++jobsQueued;

    jobPool.addJob ([this, number, job = std::move (job)]
    {
        if (number > jobsCancelled.load())
            job();

        jobFinished();
    });
}

void PodcastComms::addConsoleJob (std::function<void()> job)
{
    auto* manager = DeviceManager::getInstanceWithoutCreating();
    const auto connection = manager != nullptr ? manager->getConnectionNumber() : 0;

    addJob ([connection, job = std::move (job)]
    {
        auto* deviceManager = DeviceManager::getInstanceWithoutCreating();

        // Without the manager (at shut-down) the job runs as one whose exchanges fail.
        if (deviceManager == nullptr)
        {
            job();
            return;
        }

        // Held across the test and the job, so that the connection thread cannot close the record
        // and open it again for a new connection in between. A job asked to stop meanwhile ends.
        auto& device = deviceManager->getDevice();
        const MixdeckDevice::ScopedLockUnlessStopping held (device);

        if (! held.isLocked())
            return;

        // A record open while no connection is reported is a new connection not yet counted.
        const bool replaced = deviceManager->getConnectionNumber() != connection
                              || (device.isOpen() && ! deviceManager->isConnected());

        if (! replaced)
            job();
    });
}

void PodcastComms::jobFinished()
{
    bool someoneWaitsForThis = false;

    {
        const std::lock_guard<std::mutex> lg (queueLock);
        ++jobsFinished;

        // Waking a waiter after every one of hundreds of jobs would cost more than the jobs
        // themselves; wake only when a wait can end.
        someoneWaitsForThis = jobsFinished == jobsQueued
                               || (! waitTargets.empty() && jobsFinished >= *waitTargets.begin());
    }

    if (someoneWaitsForThis)
        jobDone.notify_all();
}

bool PodcastComms::waitForPendingJobsFor (int milliseconds)
{
    std::unique_lock<std::mutex> lock (queueLock);
    const auto target = jobsQueued;
    const auto registration = waitTargets.insert (target);
    const bool finished = jobDone.wait_for (lock, std::chrono::milliseconds (milliseconds),
                                            [this, target] { return jobsFinished >= target; });
    waitTargets.erase (registration);
    return finished;
}

ConsoleOutcome PodcastComms::waitForPendingJobs (const std::function<bool (double)>& whileWaiting)
{
    auto* manager = DeviceManager::getInstanceWithoutCreating();
    const auto* device = manager != nullptr ? &manager->getDevice() : nullptr;
    const auto outcomesAtStart = device != nullptr ? device->markOutcomes() : 0;
    const auto givenUp = [&] { return device != nullptr ? device->outcomeSince (outcomesAtStart) : ConsoleOutcome::whole; };

    // The queue may be long (a full re-read is hundreds of exchanges) and the console slow: the
    // wait goes on while jobs finish or replies come, and ends only once the console has gone
    // quiet (nothing moved for a reply wait), or an operation was given up: its outcome is the wait's.
    const auto quietLimit = std::chrono::milliseconds (MixdeckDevice::replyWaitMs + quietMarginMs);

    std::unique_lock<std::mutex> lock (queueLock);
    const auto target = jobsQueued;
    const auto registration = waitTargets.insert (target);

    const auto firstFinished = jobsFinished;
    auto lastFinished = jobsFinished;
    auto lastReplies = device != nullptr ? device->getReplies().getRepliesTaken() : 0;
    auto lastMove = std::chrono::steady_clock::now();
    auto outcome = ConsoleOutcome::whole;

    for (;;)
    {
        if (outcome = givenUp(); outcome != ConsoleOutcome::whole || jobsFinished >= target)
            break;

        const auto replies = device != nullptr ? device->getReplies().getRepliesTaken() : 0;
        const auto now = std::chrono::steady_clock::now();

        if (jobsFinished != lastFinished || replies != lastReplies)
        {
            lastFinished = jobsFinished;
            lastReplies = replies;
            lastMove = now;
        }
        else if (now - lastMove > quietLimit)
        {
            outcome = ConsoleOutcome::consoleSilent;
            break;
        }

        if (whileWaiting != nullptr)
        {
            const auto done = (double) (jobsFinished - firstFinished) / (double) (target - firstFinished);
            lock.unlock();
            const bool goOn = whileWaiting (done);
            lock.lock();

            if (! goOn)
            {
                outcome = ConsoleOutcome::cancelled;
                break;
            }
        }

        jobDone.wait_for (lock, std::chrono::milliseconds (movementCheckMs));
    }

    waitTargets.erase (registration);
    lock.unlock();

    if (outcome != ConsoleOutcome::whole)
        cancelPendingJobs();

    return outcome;
}

void PodcastComms::cancelPendingJobs()
{
    // Under the queue lock nothing can be queued meanwhile, so the running job, told to stop
    // before the lock is released, cannot add anything that would escape the cancel: it refuses
    // to queue from then on (see addJob).
    const std::lock_guard<std::mutex> lg (queueLock);
    jobsCancelled.store (jobsQueued);

    // A poll dropped here never runs to say it is done, and one running now is stopped: the next
    // tick may queue another.
    queuedPoll.store (0);

    struct RunningJob : juce::ThreadPool::JobSelector
    {
        bool isJobSuitable (juce::ThreadPoolJob* job) override { return job->isRunning(); }
    } runningJob;

    // A running job is only signalled, never removed, so it still counts itself finished.
    jobPool.removeAllJobs (true, 0, &runningJob);
}

bool PodcastComms::waitUntilIdle (const std::function<bool()>& shouldCancel)
{
    std::unique_lock<std::mutex> lock (queueLock);

    while (jobsFinished < jobsQueued)
    {
        if (shouldCancel != nullptr)
        {
            lock.unlock();
            const bool cancel = shouldCancel();
            lock.lock();

            if (cancel)
                return false;
        }

        jobDone.wait_for (lock, std::chrono::milliseconds (10));
    }

    return true;
}

void PodcastComms::notify (Notification value)
{
    pendingNotification.store (value);
    triggerAsyncUpdate();
}

void PodcastComms::handleAsyncUpdate()
{
    auto* deviceManager = DeviceManager::getInstanceWithoutCreating();
    const bool connected = deviceManager != nullptr && deviceManager->isConnected();

    // Taken and cleared before the calls, so that a value a job stores meanwhile is delivered by
    // the next update instead of being wiped out by this one.
    const int value = pendingNotification.exchange (notifyNothing);

    if ((value & notifyData) != 0)
        listeners.call (&Listener::deviceDataChanged, connected);

    if ((value & notifyMemory) != 0)
        listeners.call (&Listener::deviceMemoryChanged, connected);
}
