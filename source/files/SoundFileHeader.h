#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Where the sound of a WAV or AIFF file lies, as its header says: the file is one chunk ("RIFF",
    "RF64" or "RIFX" with the form "WAVE"; "FORM" with "AIFF" or "AIFC") holding a format chunk
    ("fmt " or "COMM") and then the audio chunk ("data" or "SSND"). Other formats (FLAC, MP3, Ogg)
    say nothing of where their sound ends. */
namespace SoundFileHeader
{
struct Audio
{
    /** Offset of the first byte of sound. */
    juce::int64 start = 0;

    /** Offset just past the last byte of sound; none when the audio chunk's size is 0 or all ones
        (a recording never finished, an RF64 file) and the sound runs to the end of the file.
        Whatever follows it (tags, chunks, stray bytes) is not part of the sound. */
    std::optional<juce::int64> end;

    int channels = 0;
    double sampleRate = 0;

    /** Bits of one frame of all channels, as the format chunk gives them. */
    int bitsPerFrame = 0;

    /** The frames that bytes of sound hold. */
    juce::int64 framesIn (juce::int64 bytes) const;
};

/** Reads a file's header from in, up to the first byte of its sound and never past maxHeaderBytes;
    nothing when the file is no WAV or AIFF file, its format chunk does not come first, or its
    sound does not start within that. */
std::optional<Audio> read (juce::InputStream& in, juce::int64 maxHeaderBytes);
}
