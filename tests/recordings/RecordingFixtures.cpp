/*
 * Builds WAV recordings byte by byte from a RecordingSpec, for tests of the recording reader.
 * writeBody lays out the chunks in an order and form the spec chooses, then patchRiffSize goes
 * back and fills in the RIFF size. The RIFF size can only be patched once the body is written, so
 * every caller runs writeBody and then patchRiffSize on a seekable stream. writeRecording streams
 * this to a file and recordingBytes to memory. sampleBytes gives each sample a value that encodes
 * its channel and frame, and both writeData and expectedTrackData use it, so a test can compare
 * exported tracks with the exact bytes the file held.
 */
#include "RecordingFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fixtures
{
namespace
{
// Appends little-endian integers, four-character chunk ids and raw bytes to one stream that it
// does not own.
class Writer
{
public:
    explicit Writer (std::ostream& s) : out (s) {}

    // The low byte goes first; byte masks each value to 8 bits, so the upper bits of v are ignored
    // here.
    void u16 (std::uint32_t v) { byte (v); byte (v >> 8); }
    // Two 16-bit halves, low half first: 0x00046500 gives 00 65 04 00.
    void u32 (std::uint32_t v) { u16 (v & 0xFFFF); u16 (v >> 16); }
    void id (const char* fourCC) { out.write (fourCC, 4); }
    void bytes (const void* data, size_t n) { out.write (static_cast<const char*> (data), (std::streamsize) n); }
    void byte (std::uint32_t v) { const char c = (char) (v & 0xFF); out.write (&c, 1); }

private:
    std::ostream& out;
};

// A negative blockAlign means a whole frame, e.g. 2 channels × 24 bits / 8 = 6; zero or other
// values are written as given so tests can declare bad alignments.
int blockAlignOf (const RecordingSpec& spec)
{
    return spec.blockAlign >= 0 ? spec.blockAlign : spec.channels * spec.bits / 8;
}

void writeInfo (Writer& w, const RecordingSpec& spec)
{
    // snprintf fills the first 17 bytes ("2020.03.15;14.05;" for the defaults); bytes 17 to 19 are
    // then set by hand to part letter, seconds byte and NUL, which gives the 20-byte ICRD value.
    char icrd[32] {};
    std::snprintf (icrd, sizeof (icrd), "%04d.%02d.%02d;%02d.%02d;", spec.year, spec.month, spec.day, spec.hour, spec.minute);
    icrd[17] = spec.partLetter;
    icrd[18] = (char) spec.secondsByte;
    icrd[19] = 0;

    w.id ("LIST");
    // The LIST size counts "INFO" (4), the ICRD header (8) and its 20 bytes.
    w.u32 (4 + 8 + 20);
    w.id ("INFO");
    w.id ("ICRD");
    w.u32 (20);
    w.bytes (icrd, 20);
}

void writeFmt (Writer& w, const RecordingSpec& spec)
{
    const auto blockAlign = (std::uint32_t) blockAlignOf (spec);
    w.id ("fmt ");
    // fmtSize is declared as given but only 16 bytes follow, so a larger or smaller size misplaces
    // whatever the reader expects next.
    w.u32 (spec.fmtSize);
    w.u16 ((std::uint32_t) spec.formatTag);
    w.u16 ((std::uint32_t) spec.channels);
    w.u32 (spec.sampleRate);
    // The byte rate is derived from the same block align that is written, e.g. 48000 × 6 = 288000.
    w.u32 (spec.sampleRate * blockAlign);
    w.u16 (blockAlign);
    w.u16 ((std::uint32_t) spec.bits);
}

void writeCue (Writer& w, const RecordingSpec& spec)
{
    w.id ("cue ");
    // Each cue point takes 24 bytes after the 4-byte count, so two points give a size of 52.
    w.u32 ((std::uint32_t) (4 + 24 * spec.cues.size()));
    w.u32 ((std::uint32_t) spec.cues.size());
    for (auto& [identifier, offset] : spec.cues)
    {
        w.u32 (identifier);
        w.u32 (offset);
        // The remaining fields are the data chunk id, two zero starts and the sample offset
        // repeated.
        w.id ("data");
        w.u32 (0);
        w.u32 (0);
        w.u32 (offset);
    }
}

void writeData (std::ostream& out, Writer& w, const RecordingSpec& spec)
{
    const auto frameBytes = (std::int64_t) spec.channels * spec.bits / 8;
    // dataSizeLess trims the bytes actually written, while dataSizeExtra only inflates the
    // declared size: 480 frames × 6 − 0 gives 2880, declared as 2880 + extra.
    const auto written = (std::uint32_t) (spec.frames * frameBytes - spec.dataSizeLess);
    w.id ("data");
    w.u32 (written + spec.dataSizeExtra);

    // Whole frames in blocks, then the part of a frame that a short file still holds.
    constexpr std::int64_t framesPerBlock = 4096;
    std::vector<std::uint8_t> block ((size_t) (framesPerBlock * frameBytes));
    std::uint64_t remaining = written;
    for (std::int64_t f = 0; remaining > 0; f += framesPerBlock)
    {
        // The last block may hold fewer frames; remaining stops the loop as soon as the trimmed
        // byte count is out, even in the middle of a frame.
        const auto frames = std::min (framesPerBlock, spec.frames - f);
        auto* p = block.data();
        for (std::int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < spec.channels; ++c, p += spec.bits / 8)
                sampleBytes (spec.formatTag, spec.bits, c, spec.firstFrame + f + i, p);

        const auto n = std::min<std::uint64_t> (remaining, (std::uint64_t) (frames * frameBytes));
        out.write (reinterpret_cast<const char*> (block.data()), (std::streamsize) n);
        remaining -= n;
    }

    // RIFF chunks are padded to an even length, so an odd byte count gets one zero byte before any
    // chunk that follows.
    if ((written & 1) != 0)
        w.byte (0);
}

void writeBody (std::ostream& out, const RecordingSpec& spec)
{
    Writer w (out);
    w.id (spec.notRiff ? "RIFX" : "RIFF");
    w.u32 (0);   // patched once the length is known
    w.id ("WAVE");

    if (spec.fmtBeforeInfo)
        writeFmt (w, spec);

    if (spec.withInfo)
        writeInfo (w, spec);

    if (spec.junkChunkWithHugeSize)
    {
        w.id ("JUNK");
        // Only a header is written; the declared size runs far past the file's end.
        w.u32 (0xFFFFFFF8u);
    }

    if (spec.cuePlace == CuePlace::beforeFmt)
        writeCue (w, spec);

    if (! spec.fmtBeforeInfo)
        writeFmt (w, spec);

    if (spec.cuePlace == CuePlace::beforeData)
        writeCue (w, spec);

    writeData (out, w, spec);

    if (spec.cuePlace == CuePlace::afterData)
        writeCue (w, spec);
}

void patchRiffSize (std::iostream& stream)
{
    stream.seekp (0, std::ios::end);
    const auto length = (std::uint32_t) stream.tellp();
    // The RIFF size excludes the 8 bytes of its own id and size field: 2976 bytes give 2968.
    const auto size = length - 8;
    const char bytes[4] = { (char) size, (char) (size >> 8), (char) (size >> 16), (char) (size >> 24) };
    stream.seekp (4);
    stream.write (bytes, 4);
}
}

// Identifiers are the offsets' indices, so they run 0, 1, 2 without gaps.
std::vector<std::pair<std::uint32_t, std::uint32_t>> numberedCues (const std::vector<std::uint32_t>& offsets)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cues;
    for (size_t i = 0; i < offsets.size(); ++i)
        cues.emplace_back ((std::uint32_t) i, offsets[i]);
    return cues;
}

void sampleBytes (int formatTag, int bits, int channel, std::int64_t frame, std::uint8_t* out)
{
    if (formatTag == 3 && bits == 32)
    {
        // Channel number plus a fraction from the frame: exact in a float.
        const float value = (float) (channel + 1) + (float) (frame & 0xFFFF) / 65536.0f;
        std::uint32_t raw = 0;
        std::memcpy (&raw, &value, 4);
        for (int i = 0; i < 4; ++i)
            out[i] = (std::uint8_t) (raw >> (8 * i));
        return;
    }

    // Channel in the top four bits, frame in the other twenty (of each byte width).
    const auto value = ((std::uint32_t) (channel & 0xF) << 20) | (std::uint32_t) (frame & 0xFFFFF);
    for (int i = 0; i < bits / 8; ++i)
        out[i] = (std::uint8_t) (value >> (8 * i));
}

bool writeRecording (const std::string& path, const RecordingSpec& spec)
{
    // trunc with in and out creates or empties the file and leaves it seekable for patchRiffSize.
    std::fstream file (path, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (! file)
        return false;

    writeBody (file, spec);
    patchRiffSize (file);
    // Returns the stream state after the flush, so a failed write anywhere reports false.
    return (bool) file.flush();
}

std::vector<std::uint8_t> recordingBytes (const RecordingSpec& spec)
{
    std::stringstream stream (std::ios::in | std::ios::out | std::ios::binary);
    writeBody (stream, spec);
    patchRiffSize (stream);
    const auto text = stream.str();
    return { text.begin(), text.end() };
}

std::vector<std::uint8_t> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::vector<std::uint8_t> expectedTrackData (const RecordingSpec& spec, int firstChannel, int count,
                                             std::int64_t firstFrame, std::int64_t frames)
{
    const int bytes = spec.bits / 8;
    // Interleaved like the recording: each frame holds count samples of channels firstChannel
    // upward.
    std::vector<std::uint8_t> data ((size_t) (frames * count * bytes));
    auto* p = data.data();
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < count; ++c, p += bytes)
            sampleBytes (spec.formatTag, spec.bits, firstChannel + c, firstFrame + f, p);
    return data;
}
}
