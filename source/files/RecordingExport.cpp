#include "files/RecordingExport.h"

#include "files/ReplacementFile.h"
#include "files/SourceAlias.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace AudioUtils
{
namespace
{
// Bytes read from the source per block: large enough for few system calls, small enough that a
// block takes well under the 200 ms a cancel may wait and memory stays flat.
constexpr size_t sourceBlockBytes = 2 << 20;

constexpr juce::int64 maxRiffSize = 0xFFFFFFFFLL;

// Bytes of a track file besides its samples: header, "fmt ", "data" header and pad byte, "cue "
// and "adtl" headers; then per marker a cue point and a label.
constexpr juce::int64 fixedTrackBytes = 12 + 24 + 9 + 12 + 12;
constexpr juce::int64 bytesPerMarker = 24 + 20;

void log (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

std::vector<juce::int64> globalMarkers (const PodcastRecord& record)
{
    std::vector<juce::int64> markers;
    for (size_t k = 0; k < record.markers.size() && k < record.fileStartFrames.size(); ++k)
        for (auto m : record.markers[k])
            markers.push_back ((juce::int64) m + record.fileStartFrames[k]);
    return markers;
}

juce::String partFileName (const juce::String& name, const juce::String& suffix, int part)
{
    return name + suffix + (part >= 1 ? " " + juce::String (part + 1) : juce::String());
}

std::vector<juce::File> targetFiles (const juce::File& folder, const juce::String& name,
                                     const std::vector<TrackSpec>& tracks, juce::int64 parts)
{
    std::vector<juce::File> targets;
    for (int part = 0; part < parts; ++part)
        for (auto& track : tracks)
            targets.push_back (trackFile (folder, partFileName (name, track.suffix, part)));
    return targets;
}

bool namesAnySource (const PodcastRecord& record, const std::vector<juce::File>& targets)
{
    for (auto& target : targets)
        for (auto& source : record.files)
            if (reachesSource (target, juce::File (source)))
                return true;
    return false;
}

int writeFormat (CRiffFile& file, const PodcastRecord& record, int channels)
{
    const auto blockAlign = (juce::uint16) (channels * record.bitsPerSample / 8);
    int result = file.beginChunk (CRiffFile::fmtId);
    if (result == CFile::ok) result = file.writeUInt16 ((juce::uint16) record.formatTag);
    if (result == CFile::ok) result = file.writeUInt16 ((juce::uint16) channels);
    if (result == CFile::ok) result = file.writeUInt32 (record.sampleRate);
    if (result == CFile::ok) result = file.writeUInt32 (record.sampleRate * blockAlign);
    if (result == CFile::ok) result = file.writeUInt16 (blockAlign);
    if (result == CFile::ok) result = file.writeUInt16 ((juce::uint16) record.bitsPerSample);
    if (result == CFile::ok) result = file.endChunk();
    return result;
}

// Copies one track's bytes out of every frame of a block; the common widths get a fixed-size copy
// that the compiler turns into plain moves.
template <size_t width>
void gatherFixed (const juce::uint8* source, size_t stride, juce::uint8* destination, size_t frames)
{
    for (size_t i = 0; i < frames; ++i)
        std::memcpy (destination + i * width, source + i * stride, width);
}

void gather (const juce::uint8* source, size_t stride, size_t width, juce::uint8* destination, size_t frames)
{
    switch (width)
    {
        case 3: gatherFixed<3> (source, stride, destination, frames); break;
        case 4: gatherFixed<4> (source, stride, destination, frames); break;
        case 6: gatherFixed<6> (source, stride, destination, frames); break;
        case 8: gatherFixed<8> (source, stride, destination, frames); break;
        default:
            for (size_t i = 0; i < frames; ++i)
                std::memcpy (destination + i * width, source + i * stride, width);
            break;
    }
}

// Scatters source blocks into the track files on a few worker threads while the caller reads the
// next block: the source is read once, and the tracks are written in parallel. Each track file is
// written by one worker only; blocks rotate through a few buffers.
class ParallelScatter
{
public:
    ParallelScatter (std::vector<CRiffFile>& files, const std::vector<TrackSpec>& trackSpecs,
                     size_t bytesPerSample, size_t frameBytes, size_t maxFrames)
        : trackFiles (files), blockAlign (frameBytes), framesPerBlock (maxFrames)
    {
        size_t offset = 0;
        for (auto& spec : trackSpecs)
        {
            const auto width = (size_t) spec.channels * bytesPerSample;
            tracks.push_back ({ offset, width });
            offset += width;
        }

        for (auto& buffer : buffers)
            buffer.block.resize (framesPerBlock * blockAlign);

        // Tracks go to the least loaded worker, widest first, so the workers write similar amounts.
        const auto workerCount = std::min (tracks.size(), (size_t) std::clamp ((int) std::thread::hardware_concurrency() - 1, 1, 4));
        workers.resize (workerCount);
        std::vector<size_t> order (tracks.size());
        for (size_t t = 0; t < order.size(); ++t)
            order[t] = t;
        std::stable_sort (order.begin(), order.end(), [this] (size_t a, size_t b) { return tracks[a].width > tracks[b].width; });
        std::vector<size_t> load (workerCount, 0);
        for (auto t : order)
        {
            const auto w = (size_t) (std::min_element (load.begin(), load.end()) - load.begin());
            load[w] += tracks[t].width;
            workers[w].tracks.push_back (t);
        }

        for (size_t w = 0; w < workerCount; ++w)
        {
            auto& worker = workers[w];
            for (auto t : worker.tracks)
                if (tracks[t].width != blockAlign)
                    worker.scratch.resize (std::max (worker.scratch.size(), framesPerBlock * tracks[t].width));
            worker.thread = std::thread ([this, w] { work (w); });
        }
    }

    ~ParallelScatter() { finish(); }

    /** The buffer for block number index once the workers are done with its previous use; null
        after a failed write. */
    juce::uint8* bufferFor (juce::int64 index)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [&] { return failed || slowestWorker() + (juce::int64) buffers.size() > index; });
        return failed ? nullptr : buffers[(size_t) index % buffers.size()].block.data();
    }

    void publish (juce::int64 index, size_t frames)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            buffers[(size_t) index % buffers.size()].frames = frames;
            published = index + 1;
        }
        changed.notify_all();
    }

    /** Lets the workers write what was published, then ends them; false when a write failed. */
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_all();
        for (auto& worker : workers)
            if (worker.thread.joinable())
                worker.thread.join();
        return ! failed;
    }

private:
    struct Track
    {
        size_t offset, width;
    };

    struct Buffer
    {
        std::vector<juce::uint8> block;
        size_t frames = 0;
    };

    struct Worker
    {
        std::vector<size_t> tracks;
        std::vector<juce::uint8> scratch;
        juce::int64 completed = 0;
        std::thread thread;
    };

    juce::int64 slowestWorker() const
    {
        auto slowest = published;
        for (auto& worker : workers)
            slowest = std::min (slowest, worker.completed);
        return slowest;
    }

    void work (size_t w)
    {
        auto& worker = workers[w];
        for (juce::int64 index = 0;; ++index)
        {
            const Buffer* buffer = nullptr;
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [&] { return failed || finished || published > index; });
                if (failed || published <= index)
                    return;
                buffer = &buffers[(size_t) index % buffers.size()];
            }

            bool ok = true;
            for (auto t : worker.tracks)
            {
                const auto& track = tracks[t];
                const auto* data = buffer->block.data();
                if (track.width != blockAlign)
                {
                    gather (data + track.offset, blockAlign, track.width, worker.scratch.data(), buffer->frames);
                    data = worker.scratch.data();
                }
                ok = ok && trackFiles[t].write (buffer->frames * track.width, data) == CFile::ok;
            }

            {
                const std::lock_guard<std::mutex> lock (mutex);
                worker.completed = index + 1;
                failed = failed || ! ok;
            }
            changed.notify_all();
        }
    }

    std::vector<CRiffFile>& trackFiles;
    const size_t blockAlign, framesPerBlock;
    std::vector<Track> tracks;
    std::array<Buffer, 3> buffers;
    std::vector<Worker> workers;

    std::mutex mutex;
    std::condition_variable changed;
    juce::int64 published = 0;
    bool finished = false;
    bool failed = false;
};

// Opens a source file at its "data" chunk after checking that its format is still the record's.
bool openSource (CRiffFile& source, const juce::String& path, const PodcastRecord& record, WaveFormat& format)
{
    juce::uint32 formType = 0;
    return source.open (path, "rb") == CFile::ok && source.readHeader (&formType, nullptr) == CFile::ok
           && formType == CRiffFile::waveId && readWaveFormat (source, format) && isRecordingFormat (format)
           && format.formatTag == record.formatTag && format.channels == record.channels
           && format.bitsPerSample == record.bitsPerSample && source.findChunk (CRiffFile::dataId, true);
}
}

std::vector<TrackSpec> trackLayout (int channels)
{
    if (channels == 14)
        return { { 2, " - Stereo Mix" }, { 1, " - Mic 1" }, { 1, " - Mic 2" }, { 1, " - Mic 3" }, { 1, " - Mic 4" },
                 { 2, " - USB" }, { 2, " - TRRS" }, { 2, " - Bluetooth" }, { 2, " - Sounds" } };
    if (channels == 2)
        return { { 2, "" } };
    return {};
}

bool deinterleaveRecording (const juce::File& folder, const PodcastRecord& record,
                            const juce::String& name, ExportContext& context)
{
    const auto tracks = trackLayout (record.channels);
    return ! tracks.empty() && deinterleavePodcast (record, folder, name, tracks, context);
}

juce::int64 partLength (const PodcastRecord& record, const std::vector<TrackSpec>& tracks,
                        const ExportContext& context)
{
    int widestTrack = 0;
    for (auto& track : tracks)
        widestTrack = std::max (widestTrack, track.channels * record.bitsPerSample / 8);

    // Every marker of the recording could fall into one part, so all of them are allowed for.
    const auto markerBytes = (juce::int64) globalMarkers (record).size() * bytesPerMarker;
    const auto riffFrames = widestTrack > 0 ? (maxRiffSize - fixedTrackBytes - markerBytes) / widestTrack : 0;
    return std::max ((juce::int64) 1, std::min (context.partFrames, riffFrames));
}

juce::File trackFile (const juce::File& folder, const juce::String& fileName)
{
    // The name is kept whole, dots included, and ".wav" appended.
    return folder.getChildFile (fileName.replaceCharacters ("\\/:*?|<>\"", "_________") + ".wav");
}

bool openTrackFile (const juce::File& file, CRiffFile& track, const PodcastRecord& record, int channels)
{
    if (track.open (file.getFullPathName(), "wb") != CFile::ok || track.writeHeader() != CFile::ok
        || writeFormat (track, record, channels) != CFile::ok || track.beginChunk (CRiffFile::dataId) != CFile::ok)
        return false;

    log ("file opened " + file.getFullPathName());
    return true;
}

bool copyFramesToTracks (ExportContext& context, const juce::String& sourcePath, const PodcastRecord& record,
                         std::vector<CRiffFile>& trackFiles, const std::vector<TrackSpec>& tracks,
                         juce::int64 firstFrame, juce::int64 frameCount, juce::int64& done, juce::int64 total)
{
    CRiffFile source;
    WaveFormat format;
    if (! openSource (source, sourcePath, record, format))
        return false;

    // The frames asked for must all be in the file: a short source fails rather than repeating frames.
    const auto blockAlign = (juce::int64) format.blockAlign;
    if (firstFrame < 0 || frameCount < 0 || (firstFrame + frameCount) * blockAlign > source.getCurrentChunk()->size
        || source.seekInChunk (firstFrame * blockAlign) != CFile::ok)
        return false;

    const auto framesPerBlock = std::max ((size_t) 1, sourceBlockBytes / (size_t) blockAlign);
    ParallelScatter scatter (trackFiles, tracks, (size_t) format.bitsPerSample / 8, (size_t) blockAlign, framesPerBlock);

    juce::int64 index = 0;
    for (auto remaining = frameCount; remaining > 0; ++index)
    {
        if (context.shouldStop())
            return false;

        const auto frames = (size_t) std::min (remaining, (juce::int64) framesPerBlock);
        auto* block = scatter.bufferFor (index);
        if (block == nullptr || source.readInChunk (frames * (size_t) blockAlign, block) != CFile::ok)
            return false;
        scatter.publish (index, frames);

        remaining -= (juce::int64) frames;
        done += (juce::int64) frames;
        if (context.progress)
            context.progress ((float) ((double) done * 100.0 / (double) total));
    }

    if (! scatter.finish())
        return false;

    source.endChunk();
    return source.close() == CFile::ok;
}

bool writeMarkers (CRiffFile& track, const std::vector<juce::uint32>& markers, juce::int64 firstMarkerIndex)
{
    const auto count = (juce::uint32) markers.size();

    int result = track.beginChunk (CRiffFile::cueId);
    if (result == CFile::ok) result = track.writeUInt32 (count);
    for (juce::uint32 i = 0; i < count && result == CFile::ok; ++i)
    {
        const juce::uint32 point[] = { i, markers[i], CRiffFile::dataId, 0, 0, markers[i] };
        for (auto value : point)
            if (result == CFile::ok)
                result = track.writeUInt32 (value);
    }
    if (result == CFile::ok) result = track.endChunk();

    if (result == CFile::ok) result = track.beginAdtlList();
    for (juce::uint32 i = 0; i < count && result == CFile::ok; ++i)
    {
        // Two digits below 100, else three or more, then four spaces; the 8-byte field is zero-filled
        // and a longer text is cut to it.
        const auto number = firstMarkerIndex + i + 1;
        char text[32] {};
        std::snprintf (text, sizeof (text), number < 100 ? "%.2lld    " : "%.3lld    ", (long long) number);
        char label[8] {};
        std::memcpy (label, text, std::min (sizeof (label), std::strlen (text)));

        result = track.beginChunk (CRiffFile::lablId);
        if (result == CFile::ok) result = track.writeUInt32 (i);
        if (result == CFile::ok) result = track.write (sizeof (label), label);
        if (result == CFile::ok) result = track.endChunk();
    }
    if (result == CFile::ok) result = track.endChunk();

    return result == CFile::ok;
}

namespace
{
// Writes every part of the export into files beside targets (the tracks of part 0, then of part 1
// ...), added to written as they are made.
bool writeParts (const PodcastRecord& record, const std::vector<TrackSpec>& tracks, const std::vector<juce::File>& targets,
                 juce::int64 partFrames, std::vector<std::unique_ptr<ReplacementFile>>& written, ExportContext& context)
{
    const auto markers = globalMarkers (record);
    const auto total = record.frames;
    const auto fileCount = record.files.size();

    juce::int64 done = 0;
    for (size_t part = 0; done < total; ++part)
    {
        std::vector<CRiffFile> trackFiles (tracks.size());
        for (size_t t = 0; t < tracks.size(); ++t)
        {
            if (context.shouldStop())
                return false;

            written.push_back (std::make_unique<ReplacementFile> (targets[part * tracks.size() + t]));
            if (! openTrackFile (written.back()->getFile(), trackFiles[t], record, tracks[t].channels))
                return false;
        }

        const auto framesInPart = std::min (total - done, partFrames);

        log ("create markers");
        std::vector<juce::uint32> partMarkers;
        juce::int64 first = 0;
        for (size_t g = 0; g < markers.size(); ++g)
        {
            if (markers[g] >= done && markers[g] < done + framesInPart)
            {
                if (partMarkers.empty())
                    first = (juce::int64) g;
                partMarkers.push_back ((juce::uint32) (markers[g] - done));
            }
        }

        for (const auto partEnd = done + framesInPart; done < partEnd;)
        {
            size_t k = 0;
            for (size_t i = 0; i < fileCount; ++i)
                if (record.fileStartFrames[i] <= done)
                    k = i;

            log ("write file :" + record.files[k]);
            if (context.shouldStop())
                return false;

            const auto offset = done - record.fileStartFrames[k];
            const auto frames = std::min (partEnd - done, record.fileFrames[k] - offset);
            if (frames <= 0
                || ! copyFramesToTracks (context, record.files[k], record, trackFiles, tracks, offset, frames, done, total))
                return false;
        }

        log ("write markers");
        for (auto& trackFile : trackFiles)
            if (trackFile.endChunk() != CFile::ok || ! writeMarkers (trackFile, partMarkers, first))
                return false;

        log ("close files");
        bool closed = true;
        for (auto& trackFile : trackFiles)
            closed = trackFile.close() == CFile::ok && closed;
        if (! closed)
            return false;
    }

    return true;
}

// Whether a file can still be opened and read. A card pulled may leave its files listed (the
// driver answers from what it keeps) while every read of them fails.
bool canRead (const juce::String& path)
{
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    char byte = 0;
    const bool read = ::pread (fd, &byte, 1, 0) >= 0;
    ::close (fd);
    return read;
}

// Whether the recording's files still hold what the record says (read again as the list checks
// them before an export starts). One that differs (still being written, cut, or another recording
// now) is told as such, and one that cannot be reached any more (the card pulled) as that.
bool sourcesHoldTheRecord (const PodcastRecord& record, ExportContext& context)
{
    if (AudioUtils::isStillRecording (record))
        return true;

    context.failure = std::all_of (record.files.begin(), record.files.end(), canRead) ? ExportFailure::sourceChanged
                                                                                       : ExportFailure::sourceGone;
    return false;
}
}

bool deinterleavePodcast (const PodcastRecord& record, const juce::File& folder, const juce::String& name,
                          const std::vector<TrackSpec>& tracks, ExportContext& context)
{
    // Every way out before the end is a failure of this kind unless another is told.
    context.failure = ExportFailure::failed;

    int channelSum = 0;
    for (auto& track : tracks)
        channelSum += track.channels;

    const auto fileCount = record.files.size();
    if (tracks.empty() || channelSum != record.channels || record.bitsPerSample % 8 != 0
        || record.fileFrames.size() != fileCount || record.fileStartFrames.size() != fileCount)
        return false;

    if (record.frames <= 0)
    {
        context.failure = ExportFailure::none;
        return true;
    }

    const auto partFrames = partLength (record, tracks, context);
    const auto targets = targetFiles (folder, name, tracks, (record.frames + partFrames - 1) / partFrames);
    if (namesAnySource (record, targets))
    {
        log ("export refused: a track would replace one of the recording's files");
        context.failure = ExportFailure::namesSource;
        return false;
    }

    // The recording is the one the user chose from the list, as long as the list says: a file still
    // being written, cut or swapped since would give tracks of another length under its title. A
    // target that can never be replaced (a folder, a pipe, a folder that cannot be written) is
    // found now rather than after an hour of copying.
    if (! sourcesHoldTheRecord (record, context))
        return false;

    for (auto& target : targets)
        if (! ReplacementFile::canReplace (target))
            return false;

    // Each track is written beside its target under a temporary name, and the targets (files of the
    // user's that bear the same names, perhaps) are replaced only once every part is complete and
    // the sources are still what they were, all of them or none. An export that fails or is stopped
    // deletes its temporaries on the way out and leaves the folder as it was.
    std::vector<std::unique_ptr<ReplacementFile>> written;
    if (! writeParts (record, tracks, targets, partFrames, written, context))
    {
        // A copy that failed because a source was cut under it says so.
        if (! context.shouldStop())
            sourcesHoldTheRecord (record, context);
        return false;
    }

    if (! sourcesHoldTheRecord (record, context))
        return false;

    log ("replace files");
    if (! ReplacementFile::replaceAll (written))
        return false;

    log ("exit thread");
    context.failure = ExportFailure::none;
    return true;
}
}
