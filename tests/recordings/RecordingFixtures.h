#pragma once

// Byte-exact recordings as the console writes them to its card, and variations of them, written
// from the file format alone. Every sample encodes its channel and its frame within the whole
// recording, so an exported track shows which channel went where and that no frame was lost,
// repeated or reordered.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures
{
enum class CuePlace
{
    none,
    beforeFmt,
    beforeData,
    afterData
};

struct RecordingSpec
{
    int channels = 2;
    int formatTag = 1;   // 1 PCM, 3 float
    int bits = 24;
    std::uint32_t sampleRate = 48000;
    std::int64_t frames = 480;

    // ICRD: "%04d.%02d.%02d;%02d.%02d;" + part letter + seconds byte + NUL
    int year = 2020, month = 3, day = 15, hour = 14, minute = 5;
    int secondsByte = 9;
    char partLetter = 'A';

    /** The first frame of this file within the recording: the pattern continues across parts. */
    std::int64_t firstFrame = 0;

    /** Cue points as (identifier, sample offset). */
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cues;
    CuePlace cuePlace = CuePlace::beforeData;

    // Variations that make the file something other than a good recording.
    bool withInfo = true;
    bool fmtBeforeInfo = false;
    bool notRiff = false;
    int blockAlign = -1;                 // -1: channels x bits / 8
    std::uint32_t fmtSize = 16;          // bytes declared for "fmt " (16 written, the rest zeros up to the size when the file allows)
    bool junkChunkWithHugeSize = false;  // a chunk of size 0xFFFFFFF8 between the INFO list and "fmt "
    std::uint32_t dataSizeExtra = 0;     // declared beyond the sample bytes written
    std::uint32_t dataSizeLess = 0;      // sample bytes written and declared fewer than frames x block align
};

/** Cue points 0, 1, 2 ... at the given offsets. */
std::vector<std::pair<std::uint32_t, std::uint32_t>> numberedCues (const std::vector<std::uint32_t>& offsets);

/** The bytes of one sample of the pattern: channel (0-based) and frame of the whole recording. */
void sampleBytes (int formatTag, int bits, int channel, std::int64_t frame, std::uint8_t* out);

/** Writes the file; returns false when it could not be written. Streams the samples, so a long
    recording needs no memory of its size. */
bool writeRecording (const std::string& path, const RecordingSpec& spec);

/** The whole file as bytes (for small fixtures). */
std::vector<std::uint8_t> recordingBytes (const RecordingSpec& spec);

/** The bytes of a file. */
std::vector<std::uint8_t> readFile (const std::string& path);

/** The expected data of a track taking channels [firstChannel, firstChannel + count) of frames
    [firstFrame, firstFrame + frames). */
std::vector<std::uint8_t> expectedTrackData (const RecordingSpec& spec, int firstChannel, int count,
                                             std::int64_t firstFrame, std::int64_t frames);
}
