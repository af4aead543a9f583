#pragma once

#include "device/ConsoleOutcome.h"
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
    /** Message thread; title is the progress window's title. session is the connection of the
        operation that waits: once it is lost, the jobs' work is not whole whatever the queue says,
        and a progress window closed meanwhile was closed by the console's going, not by the user.
        whole when every job queued before the call, and every job they queued, has finished and
        no operation was given up since the session began; cancelled when the user cancelled;
        otherwise what the console did (see ConsoleOutcome). Short of whole, the jobs still queued
        were cancelled. */
    static ConsoleOutcome run (PodcastComms& comms, const juce::String& title, const ConsoleSession& session);

    /** What the user is told of an operation that ended so: what the console did, then notDone
        (what that left undone); empty for one whole or cancelled. */
    static juce::String whyNotDone (ConsoleOutcome outcome, const juce::String& notDone);

private:
    ConsoleJobsWait (PodcastComms& comms, const juce::String& title);
    ~ConsoleJobsWait() override;

    void run() override;

    PodcastComms& comms;
    std::atomic<ConsoleOutcome> outcome { ConsoleOutcome::cancelled };

    JUCE_DECLARE_NON_COPYABLE (ConsoleJobsWait)
};
