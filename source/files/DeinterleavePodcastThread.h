#pragma once

#include "files/RecordingExport.h"
#include "files/ThreadWithProgress.h"

namespace AudioUtils
{
/** Exports one recording as per-track WAV files behind the progress window. A cancelled or failed
    export deletes every file it wrote and leaves the files it would have replaced. */
class DeinterleavePodcastThread : public ThreadWithProgress
{
public:
    /** Message thread. The track files are folder/name + suffix [+ part] + ".wav". */
    DeinterleavePodcastThread (const juce::File& folder, const PodcastRecord& record, const juce::String& name);

    void run() override;

    /** Whether the export succeeded; read after runThread. */
    bool getResult() const noexcept { return result; }

    /** Why it did not; read after runThread. */
    ExportFailure getFailure() const noexcept { return failure; }

private:
    juce::File folder;
    PodcastRecord record;
    juce::String name;
    ExportContext context;
    std::atomic<bool> result { false };
    std::atomic<ExportFailure> failure { ExportFailure::none };

    JUCE_DECLARE_NON_COPYABLE (DeinterleavePodcastThread)
};
}
