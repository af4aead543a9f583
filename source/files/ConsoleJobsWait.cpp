#include "files/ConsoleJobsWait.h"

#include "device/PodcastComms.h"

namespace
{
// A wait shorter than this shows no window: it would only flash (a settings transfer or a few
// writes take a fraction of it even on a busy machine).
constexpr int momentMs = 1000;
}

ConsoleJobsWait::Result ConsoleJobsWait::run (PodcastComms& comms, const juce::String& title)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (comms.waitForPendingJobsFor (momentMs))
        return Result::done;

    ConsoleJobsWait wait (comms, title);
    const bool notCancelled = wait.runThread();

    if (wait.finished)
        return Result::done;

    return notCancelled ? Result::consoleQuiet : Result::cancelled;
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
