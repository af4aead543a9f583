#pragma once

#include "files/CRiffFile.h"
#include "files/PodcastRecord.h"

#include <functional>
#include <vector>

/** Splitting a recording into one WAV file per track of the console's mix, with the recording's
    markers as cue points and numbered labels in every file of the part they fall in.

    The source is read once, in large blocks, and scattered into per-track blocks that a few worker
    threads write whole while the next block is read, so memory stays flat whatever the recording's
    length. */
namespace AudioUtils
{
/** The longest part of an export, in frames (four hours at 48 kHz). */
constexpr juce::int64 maxPartFrames = 691200000;

/** One output track: the number of consecutive source channels it takes and its file-name suffix. */
struct TrackSpec
{
    int channels = 0;
    juce::String suffix;
};

/** Why an export wrote nothing, for the message the user is shown. */
enum class ExportFailure
{
    none,
    failed,          // a file could not be made, read, written or put in place, or the caller stopped it
    namesSource,     // a track would replace one of the recording's own files, whatever path reaches it
    sourceChanged,   // the recording's files no longer hold what the record says (grown, cut, replaced)
    sourceGone       // a file of the recording can no longer be opened or read (its card pulled)
};

/** What an export needs from its caller besides the recording. */
struct ExportContext
{
    /** When it is asked to stop, the export ends with false. May be null. */
    juce::Thread* thread = nullptr;

    /** The percentage done, 0 to 100, after each block. May be empty. */
    std::function<void (float)> progress;

    /** The longest part, in frames; tests make it smaller. */
    juce::int64 partFrames = maxPartFrames;

    /** Set by a failed export. */
    ExportFailure failure = ExportFailure::none;

    bool shouldStop() const { return thread != nullptr && thread->threadShouldExit(); }
};

/** The tracks of a 14-channel recording (nine) or of a 2-channel one (one, no suffix); empty for
    any other channel count. */
std::vector<TrackSpec> trackLayout (int channels);

/** Exports record into folder as name + suffix [+ " " + part number] + ".wav", replacing files of
    those names only once every track of every part is written, all of them or none. False (with the
    context's failure) when the recording has another channel count, a file cannot be made, read,
    written or replaced, a source no longer holds the frames the record says or can no longer be
    read (when the export starts or when it ends), a track would replace one of the recording's own
    files, or the caller asked to stop; the folder is then left as it was. */
bool deinterleaveRecording (const juce::File& folder, const PodcastRecord& record,
                            const juce::String& name, ExportContext& context);

/** The export with an explicit track layout. */
bool deinterleavePodcast (const PodcastRecord& record, const juce::File& folder, const juce::String& name,
                          const std::vector<TrackSpec>& tracks, ExportContext& context);

/** The frames of each part: the context's part length, shortened when a track's data and chunks
    would not fit the 32-bit RIFF size. */
juce::int64 partLength (const PodcastRecord& record, const std::vector<TrackSpec>& tracks,
                        const ExportContext& context);

/** The track file folder/fileName.wav, with \ / : * ? | < > " in fileName replaced by "_". */
juce::File trackFile (const juce::File& folder, const juce::String& fileName);

/** Opens file for writing as a track, writes its header and "fmt " and opens its "data" chunk. */
bool openTrackFile (const juce::File& file, CRiffFile& track, const PodcastRecord& record, int channels);

/** Copies frameCount frames from firstFrame of one source file into the open "data" chunks of the
    tracks, each track taking its channels in order; done counts the frames copied so far of total. */
bool copyFramesToTracks (ExportContext& context, const juce::String& sourcePath, const PodcastRecord& record,
                         std::vector<CRiffFile>& trackFiles, const std::vector<TrackSpec>& tracks,
                         juce::int64 firstFrame, juce::int64 frameCount, juce::int64& done, juce::int64 total);

/** The "cue " chunk and the "LIST" "adtl" list of labels for markers (frames from the part's start),
    numbered from firstMarkerIndex + 1. */
bool writeMarkers (CRiffFile& track, const std::vector<juce::uint32>& markers, juce::int64 firstMarkerIndex);
}
