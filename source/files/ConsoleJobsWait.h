#pragma once

#include "files/ThreadWithProgress.h"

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
        done,           // every job queued before the call has finished
        consoleQuiet,   // the console went quiet: the jobs were cancelled
        cancelled       // the user cancelled: the jobs were cancelled
    };

    /** Message thread; title is the progress window's title. */
    static Result run (PodcastComms& comms, const juce::String& title);

private:
    ConsoleJobsWait (PodcastComms& comms, const juce::String& title);
    ~ConsoleJobsWait() override;

    void run() override;

    PodcastComms& comms;
    std::atomic<bool> finished { false };

    JUCE_DECLARE_NON_COPYABLE (ConsoleJobsWait)
};
