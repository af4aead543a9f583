#pragma once

#include <juce_events/juce_events.h>

/** The files a transfer has created so far, so that a cancelled transfer can remove them. The
    list is filled on the transfer's worker and read or cleared on the message thread before and
    after the run, never at the same time. Made at most once per run: after the shutdown deletion
    getInstance() gives null. */
class TransferFileCleanUp : private juce::DeletedAtShutdown
{
public:
    TransferFileCleanUp() = default;
    ~TransferFileCleanUp() override;

    JUCE_DECLARE_SINGLETON (TransferFileCleanUp, true)

    /** Remembers a full path (in order; duplicates allowed). */
    void add (const juce::String& path) { files.add (path); }

    void clear() { files.clear(); }

    const juce::StringArray& getFiles() const noexcept { return files; }

    /** Deletes every listed path that is a file (folders and missing paths are skipped), then
        empties the list. */
    void deleteFiles();

private:
    juce::StringArray files;

    JUCE_DECLARE_NON_COPYABLE (TransferFileCleanUp)
};
