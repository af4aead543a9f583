/*
 * Runs one recording's track export on a worker thread behind the progress window, then leaves its
 * outcome in atomics that the message thread reads once runThread has returned.
 */
#include "files/DeinterleavePodcastThread.h"

#include "CompanionData.h"

namespace AudioUtils
{
DeinterleavePodcastThread::DeinterleavePodcastThread (const juce::File& destination, const PodcastRecord& recording,
                                                      const juce::String& baseName)
    : ThreadWithProgress (baseName, juce::Desktop::getInstance().getComponent (0)),
      folder (destination),
      record (recording),
      name (baseName)
{
    setProgressPicture (juce::Drawable::createFromImageData (CompanionData::ExportRecording_svg,
                                                             (size_t) CompanionData::ExportRecording_svgSize));
}

void DeinterleavePodcastThread::run()
{
    setStatusMessage ({});
    setShowRemainingTime (true);
    juce::Logger::writeToLog ("Deinterleave " + record.title + " to folder " + folder.getFullPathName());

    context.thread = this;
    context.progress = progressFunction();
    // The context carries this thread and the progress callback into the export; the failure it
    // records is copied out next, beside the result.
    result = deinterleaveRecording (folder, record, name, context);
    failure = context.failure;
}
}
