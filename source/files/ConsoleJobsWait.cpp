#include "files/ConsoleJobsWait.h"

#include "device/ConsoleSession.h"
#include "device/PodcastComms.h"

namespace
{
// A wait shorter than this shows no window: it would only flash (a settings transfer or a few
// writes take a fraction of it even on a busy machine).
constexpr int momentMs = 1000;
}

ConsoleJobsWait::Result ConsoleJobsWait::run (PodcastComms& comms, const juce::String& title, const ConsoleSession& session)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto outcome = [&]
    {
        // Jobs may queue jobs of their own (a poll that finds a change queues a re-read of the
        // console): the wait goes on until those are done too, so that a transfer that follows has
        // the console to itself.
        do
        {
            if (comms.waitForPendingJobsFor (momentMs))
                continue;

            ConsoleJobsWait wait (comms, title);
            const bool notCancelled = wait.runThread();

            if (! wait.finished)
                return notCancelled ? Result::consoleQuiet : Result::cancelled;
        }
        while (! comms.waitForPendingJobsFor (0));

        return Result::done;
    }();

    // Jobs whose console went away end at once, so the queue looks done; and the window, closed
    // with every other dialog on a disconnection, looks cancelled. Both are the console's going:
    // the other outcomes hold only for a console still on the same connection.
    return session.isCurrent() ? outcome : Result::consoleGone;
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
    finished = comms.waitForPendingJobs ([this] (double done)
    {
        setProgress (done);
        return ! threadShouldExit();
    });
}

juce::String ConsoleJobsWait::whyNotDone (Result result, const juce::String& notDone)
{
    switch (result)
    {
        case Result::consoleQuiet: return "The console is not answering: " + notDone;
        case Result::consoleGone:  return "The console was disconnected: " + notDone;
        case Result::done:
        case Result::cancelled:    break;
    }

    return {};
}
