#pragma once

#include "files/ThreadWithProgress.h"

class ConsoleSession;
class PodcastComms;

/** A wait for the console jobs queued so far (PodcastComms::waitForPendingJobs) that lasts longer
    than a moment runs behind the progress window, as the transfers do: a slow console working
    through a long queue shows its progress instead of freezing the window, and Cancel stops the
    operation. */
class ConsoleJobsWait : private ThreadWithProgress
{
public:
    enum class Result
    {
        done,           // every job queued before the call, and every job they queued, has finished
        consoleQuiet,   // the console went quiet: the jobs were cancelled
        consoleGone,    // the session's console went away (and may be back under a new connection)
        cancelled       // the user cancelled: the jobs were cancelled
    };

    /** Message thread; title is the progress window's title. session is the connection of the
        operation that waits: once it is lost, the jobs' work is not whole whatever the queue says,
        and a progress window closed meanwhile was closed by the console's going, not by the user. */
    static Result run (PodcastComms& comms, const juce::String& title, const ConsoleSession& session);

    /** What the user is told of a wait that ended so: that the console stopped answering or went
        away, then notDone (what that left undone); empty for a wait done or cancelled. */
    static juce::String whyNotDone (Result result, const juce::String& notDone);

private:
    ConsoleJobsWait (PodcastComms& comms, const juce::String& title);
    ~ConsoleJobsWait() override;

    void run() override;

    PodcastComms& comms;
    std::atomic<bool> finished { false };

    JUCE_DECLARE_NON_COPYABLE (ConsoleJobsWait)
};
