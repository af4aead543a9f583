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
    float buffer of one block's frames whatever the file's length.

    canConvert says first whether a sound is one the converter handles; a read of the file that
    fails ends the conversion there (hasFailed). */
class PadSoundConverter
{
public:
    static constexpr double padSampleRate = 48000.0;
    static constexpr int blockSize = 2048;

    /** The highest sample rate, 16 times the pad's: the resampling source's buffers grow with the
        ratio (2.1 GHz would take hundreds of megabytes and seconds for each block). */
    static constexpr double maxSampleRate = 16 * padSampleRate;

    /** The lowest sample rate, far below any audio: each frame of the file becomes 48000 / rate
        frames on the pad, so a small file at 1 Hz would fill hundreds of megabytes. */
    static constexpr double minSampleRate = 1000.0;

    /** Whether the sound the reader describes can be converted: at least one channel (the
        readers take at most 1024, and only the first two are sent), a sample rate from
        minSampleRate to maxSampleRate, a length of 0 or more. When not, the message tells why, to follow the
        sound's name ("has a sample rate of ..."). */
    static juce::Result canConvert (const juce::AudioFormatReader& reader);

    /** The frames that length frames of a sound at rate become on the pad: trunc (length x 48000 /
        rate), at most 10^15. The rate must be within the rates that can be converted. */
    static juce::int64 padFrames (juce::int64 length, double rate);

    /** The bytes they take on the pad, of one channel or two (a sound of more gives two). */
    static juce::int64 padBytes (juce::int64 length, double rate, int channels);

    /** The same for a file, read through the VantAudioFormatManager; a file that no format reads
        cannot be converted either. */
    static juce::Result canConvert (const juce::File& file);

    /** The reader must outlive the converter. */
    explicit PadSoundConverter (juce::AudioFormatReader& reader);
    ~PadSoundConverter();

    /** Whether the reader's sound can be converted (canConvert); nothing else works when not. */
    bool isValid() const noexcept { return valid; }

    /** True once a read of the file failed: the conversion ended there, short of its length. */
    bool hasFailed() const noexcept { return source.hasFailed(); }

    int getNumChannels() const noexcept { return channels; }
    int getFramesPerBlock() const noexcept { return framesPerBlock; }

    /** The converted length in frames, and in bytes (2 x channels x frames). */
    juce::int64 getNumFrames() const noexcept { return frames; }
    juce::int64 getNumBytes() const noexcept { return 2 * (juce::int64) channels * frames; }

    juce::int64 getFramesLeft() const noexcept { return framesLeft; }

    /** Converts the next frames (at most one block's) into the float buffer; returns how many, 0
        at the end or once a read failed. */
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
    /** The file's frames in order, for the resampler or read directly; notes a read that failed. */
    class FileSource : public juce::AudioSource
    {
    public:
        explicit FileSource (juce::AudioFormatReader& r) : reader (r) {}

        void read (juce::AudioBuffer<float>& destination, int startSample, int numSamples);
        bool hasFailed() const noexcept { return failed; }

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    private:
        juce::AudioFormatReader& reader;
        juce::int64 position = 0;
        bool failed = false;
    };

    FileSource source;
    juce::ResamplingAudioSource resampler;
    juce::AudioBuffer<float> buffer;
    bool valid = false;
    bool passThrough = false;
    int channels = 0;
    int framesPerBlock = 0;
    juce::int64 frames = 0;
    juce::int64 framesLeft = 0;

    JUCE_DECLARE_NON_COPYABLE (PadSoundConverter)
};
}
