#include "files/ConsoleJobsWait.h"

#include "device/ConsoleSession.h"
#include "device/DeviceManager.h"
#include "device/PodcastComms.h"

namespace
{
// A wait shorter than this shows no window: it would only flash (a settings transfer or a few
// writes take a fraction of it even on a busy machine).
constexpr int momentMs = 1000;
}

ConsoleOutcome ConsoleJobsWait::run (PodcastComms& comms, const juce::String& title, const ConsoleSession& session)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& device = DeviceManager::getInstance()->getDevice();

    const auto outcome = [&]
    {
        // Jobs may queue jobs of their own (a poll that finds a change queues a re-read of the
        // console): the wait goes on until those are done too, so that a transfer that follows has
        // the console to itself.
        do
        {
            if (comms.waitForPendingJobsFor (momentMs))
                continue;

            // A window closed before the wait ended leaves it cancelled.
            ConsoleJobsWait wait (comms, title);
            wait.runThread();

            if (const auto waited = wait.outcome.load(); waited != ConsoleOutcome::whole)
                return waited;
        }
        while (! comms.waitForPendingJobsFor (0));

        // A job that gave up its operation within a moment ends as quickly as one that succeeded,
        // and one may have given up before the wait began (while the user was choosing a file).
        if (const auto givenUp = device.outcomeSince (session.getOutcomeMark()); givenUp != ConsoleOutcome::whole)
        {
            comms.cancelPendingJobs();
            return givenUp;
        }

        return ConsoleOutcome::whole;
    }();

    // Jobs whose console went away end at once, so the queue looks done; and the window, closed
    // with every other dialog on a disconnection, looks cancelled. Both are the console's going:
    // the other outcomes hold only for a console still on the same connection.
    return session.isCurrent() ? outcome : ConsoleOutcome::consoleGone;
}

ConsoleJobsWait::ConsoleJobsWait (PodcastComms& commsToWaitFor, const juce::String& title)
    : ThreadWithProgress (title, juce::Desktop::getInstance().getComponent (0)),
      comms (commsToWaitFor)
{
}

ConsoleJobsWait::~ConsoleJobsWait()
{
    // The worker uses this object's members: it must have ended before they go.
    stopThread (-1);
}

void ConsoleJobsWait::run()
{
    setShowRemainingTime (true);
    outcome = comms.waitForPendingJobs ([this] (double done)
    {
        setProgress (done);
        return ! threadShouldExit();
    });
}

juce::String ConsoleJobsWait::whyNotDone (ConsoleOutcome outcome, const juce::String& notDone)
{
    switch (outcome)
    {
        case ConsoleOutcome::repliesAstray: return "The console answered, but its replies kept going astray: " + notDone;
        case ConsoleOutcome::consoleSilent: return "The console is not answering: " + notDone;
        case ConsoleOutcome::consoleGone:   return "The console was disconnected: " + notDone;
        case ConsoleOutcome::whole:
        case ConsoleOutcome::cancelled:     break;
    }

    return {};
}
