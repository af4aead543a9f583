/*
 * Records each data and memory notification from PodcastComms as one line in a journal that
 * several listeners can share, tagged with this listener's name, so the order across listeners is
 * kept.
 */
#pragma once

#include "device/PodcastComms.h"

#include <mutex>
#include <vector>

namespace devicetest
{
/** Writes every notification it receives into a shared journal, tagged with its own name. */
class RecordingListener : public PodcastComms::Listener
{
public:
    RecordingListener (juce::String listenerName, juce::StringArray& sharedJournal)
        : name (std::move (listenerName)), journal (sharedJournal) {}

    void deviceDataChanged (bool connected) override { add ("data", connected); }
    void deviceMemoryChanged (bool connected) override { add ("memory", connected); }

private:
    void add (const char* what, bool connected)
    {
        /* A listener named "a" told deviceMemoryChanged (false) adds "a:memory:disconnected". */
        journal.add (name + ":" + what + (connected ? ":connected" : ":disconnected"));
    }

    juce::String name;
    juce::StringArray& journal;
};
}
