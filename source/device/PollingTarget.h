#pragma once

/** What runs the console's content poll: the main component, whose timer queues a poll job every
    250 ms. PodcastComms pauses and resumes the poll through it around long operations. */
class PollingTarget
{
public:
    virtual ~PollingTarget() = default;

    /** Starts or stops the poll. Called on the message thread and on the job thread. */
    virtual void setPolling (bool on) = 0;

    /** Whether the poll timer is running. */
    virtual bool isPolling() const = 0;
};
