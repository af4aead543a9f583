#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace AudioUtils
{
/** Turns a decoded audio file into the console's pad format: 48 kHz, 16-bit signed little-endian
    PCM with one or two interleaved channels (a file with more channels gives its first two), in
    2048-byte blocks of 1024 mono or 512 stereo frames.

    The file is resampled by the framework's resampling source with the ratio rate / 48000 (a 48 kHz
    file is read as it is) and gives trunc (length x 48000 / rate) frames. The conversion works one block at a time, so it holds one
    float buffer of one block's frames whatever the file's length. */
class PadSoundConverter
{
public:
    static constexpr double padSampleRate = 48000.0;
    static constexpr int blockSize = 2048;

    /** The reader must outlive the converter. */
    explicit PadSoundConverter (juce::AudioFormatReader& reader);
    ~PadSoundConverter();

    /** False for a file that describes no sound that can be converted: no channels, a sample rate
        that is not a positive number, or a negative length. */
    bool isValid() const noexcept { return valid; }

    int getNumChannels() const noexcept { return channels; }
    int getFramesPerBlock() const noexcept { return framesPerBlock; }

    /** The converted length in frames, and in bytes (2 x channels x frames). */
    juce::int64 getNumFrames() const noexcept { return frames; }
    juce::int64 getNumBytes() const noexcept { return 2 * (juce::int64) channels * frames; }

    juce::int64 getFramesLeft() const noexcept { return framesLeft; }

    /** Converts the next frames (at most one block's) into the float buffer; returns how many. */
    int readNextFrames();

    /** The frames that readNextFrames produced last, one channel per converted channel. */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

    /** Writes the first numFrames frames of the buffer as one 2048-byte block: interleaved 16-bit
        little-endian samples, zeros after them. */
    static void fillBlock (const juce::AudioBuffer<float>& source, int numFrames, std::uint8_t* block) noexcept;

    /** One sample: x x 32768 in single precision, rounded to the nearest integer (ties to even) and
        kept within -32768 to 32767. */
    static std::int16_t toPadSample (float x) noexcept;

private:
    juce::AudioFormatReader& reader;
    juce::AudioFormatReaderSource readerSource;
    juce::ResamplingAudioSource resampler;
    juce::AudioBuffer<float> buffer;
    bool valid = false;
    bool passThrough = false;
    int channels = 0;
    int framesPerBlock = 0;
    juce::int64 frames = 0;
    juce::int64 framesLeft = 0;
    juce::int64 readPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (PadSoundConverter)
};
}
