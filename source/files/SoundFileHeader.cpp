/*
 * Parses a WAV or AIFF header just far enough to find where its sound lies and how many bits a
 * frame takes. read checks the outer form, walks chunks by their size fields in the file's byte
 * order, takes the format from the format chunk, and returns at the audio chunk; framesIn turns
 * bytes of sound into frames.
 */
#include "files/SoundFileHeader.h"

#include <cmath>
#include <cstring>

namespace SoundFileHeader
{
namespace
{
bool tagIs (const char* bytes, const char* tag)
{
    return std::memcmp (bytes, tag, 4) == 0;
}

// The 80-bit extended number of an AIFF file's sample rate.
double extendedNumber (const char* bytes)
{
    // The 15-bit exponent is biased by 16383, and the 64-bit mantissa holds an explicit integer
    // bit, hence the further 63: exponent 16398 with only the mantissa's top bit set gives 2^15 =
    // 32768.
    const auto exponent = ((bytes[0] & 0x7f) << 8) | (juce::uint8) bytes[1];
    const auto mantissa = (double) juce::ByteOrder::bigEndianInt64 (bytes + 2);
    const auto value = std::ldexp (mantissa, exponent - 16383 - 63);
    return (bytes[0] & 0x80) != 0 ? -value : value;
}
}

juce::int64 Audio::framesIn (juce::int64 bytes) const
{
    // For example, 4000 bytes at 32 bits per frame give 1000 frames; a negative byte count counts
    // as none, and an unknown frame size gives 0.
    return bitsPerFrame > 0 ? (juce::int64) ((double) juce::jmax ((juce::int64) 0, bytes) * 8.0 / bitsPerFrame) : 0;
}

std::optional<Audio> read (juce::InputStream& in, juce::int64 maxHeaderBytes)
{
    // A format chunk takes a few dozen bytes; one that claims more is no header to go by.
    constexpr juce::uint32 maxFormatBytes = 1024;

    char outer[12] = {};

    if (in.read (outer, 12) != 12)
        return std::nullopt;

    const bool wave = (tagIs (outer, "RIFF") || tagIs (outer, "RF64") || tagIs (outer, "RIFX")) && tagIs (outer + 8, "WAVE");
    const bool aiff = tagIs (outer, "FORM") && (tagIs (outer + 8, "AIFF") || tagIs (outer + 8, "AIFC"));
    const bool bigEndian = ! tagIs (outer, "RIFF") && ! tagIs (outer, "RF64");

    if (! wave && ! aiff)
        return std::nullopt;

    Audio audio;
    bool haveFormat = false;

    for (juce::int64 at = 12; at + 8 <= maxHeaderBytes;)
    {
        char header[8] = {};

        if (in.read (header, 8) != 8)
            return std::nullopt;

        at += 8;
        const auto size = bigEndian ? juce::ByteOrder::bigEndianInt (header + 4) : juce::ByteOrder::littleEndianInt (header + 4);
        // Chunks are padded to an even length: a size of 17 occupies 18 bytes.
        const auto padded = (juce::int64) size + (size & 1);

        if (tagIs (header, wave ? "fmt " : "COMM"))
        {
            char format[maxFormatBytes] = {};

            if (size < (wave ? 16u : 18u) || size > maxFormatBytes || in.read (format, (int) padded) != (int) padded)
                return std::nullopt;

            const auto u16 = [&] (int i) { return (int) (bigEndian ? juce::ByteOrder::bigEndianShort (format + i) : juce::ByteOrder::littleEndianShort (format + i)); };

            if (wave)
            {
                audio.channels = u16 (2);
                audio.sampleRate = (double) (bigEndian ? juce::ByteOrder::bigEndianInt (format + 4) : juce::ByteOrder::littleEndianInt (format + 4));
                // Takes bits per sample from offset 14 times the channels; only when that is zero
                // does it fall back to the 16-bit value at offset 12, counted in bytes.
                audio.bitsPerFrame = audio.channels * (u16 (14) > 0 ? u16 (14) : 8 * u16 (12));
            }
            else
            {
                audio.channels = (juce::int16) u16 (0);
                audio.sampleRate = extendedNumber (format + 8);
                audio.bitsPerFrame = audio.channels * (juce::int16) u16 (6);
            }

            haveFormat = true;
            at += padded;
            continue;
        }

        if (tagIs (header, wave ? "data" : "SSND"))
        {
            if (! haveFormat)
                return std::nullopt;

            // An AIFF sound starts where the offset at the head of its chunk says.
            juce::int64 offset = 0;

            if (aiff)
            {
                char sound[8] = {};

                if (in.read (sound, 8) != 8)
                    return std::nullopt;

                // The offset field counts from after the 8 bytes of offset and block size, so the
                // sound starts 8 plus offset bytes into the chunk's body.
                offset = 8 + (juce::int64) juce::ByteOrder::bigEndianInt (sound);
            }

            audio.start = at + offset;

            // For example, a data chunk whose body begins at 44 with size 1000 gives start 44 and
            // end 1044; size 0 or all ones leaves end empty.
            if (size != 0 && size != 0xffffffff)
                audio.end = juce::jmax (audio.start, at + (juce::int64) size);

            return audio;
        }

        if (at + padded > maxHeaderBytes)
            return std::nullopt;

        in.skipNextBytes (padded);
        at += padded;
    }

    return std::nullopt;
}
}
