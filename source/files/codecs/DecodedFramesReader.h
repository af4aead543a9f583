#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The base of the readers that decode through a codec library, which hands out frames in order.
    It keeps the frames decoded last, moves the decoder only when asked for another position, and
    gives floats in -1..1 (usesFloatingPointData).

    A read past lengthInSamples, or past the point where the stream ended early, gives zeros and
    succeeds, as the framework's readers do. A read that the decoder cannot serve (a decoding
    error, a failed seek) gives zeros and fails: readers of this kind never spin on data they
    cannot decode. */
class DecodedFramesReader : public juce::AudioFormatReader
{
public:
    DecodedFramesReader (juce::InputStream* sourceStream, const juce::String& formatName);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** A format's createReaderFor: the reader when its decoder opened the stream, else null (the
        stream then goes back to the caller unless deleteStreamIfOpeningFails). */
    template <typename Reader>
    static juce::AudioFormatReader* open (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        auto reader = std::make_unique<Reader> (sourceStream);

        if (reader->opened)
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }

protected:
    enum class Decoded
    {
        frames,     // frames were added (or nothing this time, but the stream goes on)
        end,        // the stream has no more frames
        failed      // the decoder cannot go on
    };

    /** Decodes the next part of the stream, adding its frames with appendFrames. */
    virtual Decoded decodeMore() = 0;

    /** Moves the decoder so that the next frame added is frame position of the stream (which is
        less than lengthInSamples); frames the seek itself decodes may be added already. */
    virtual bool seekDecoder (juce::int64 position) = 0;

    /** Called by the constructor once the stream is open and its format and length are set. */
    void setOpen() noexcept { opened = true; }

    /** The stream reads and seeks of the codec libraries' input callbacks: bytes read (0 at the end
        or on failure); whether the position could be set (whence as for lseek). */
    static size_t readInput (juce::InputStream& in, void* buffer, size_t bytes);
    static bool seekInput (juce::InputStream& in, juce::int64 offset, int whence);

    /** Room for numFrames more frames after those held: one pointer per channel of the reader.
        Call only after numChannels is set. */
    float* const* appendFrames (int numFrames);

    /** Adds numFrames frames of interleaved samples, numChannels to a frame. */
    void appendInterleaved (const float* samples, int numFrames);

private:
    bool opened = false;
    juce::AudioBuffer<float> decoded;
    std::vector<float*> channelPointers;
    int decodedFrames = 0;          // frames held in decoded
    int nextDecoded = 0;            // the first of them not handed out yet
    juce::int64 position = 0;       // the stream frame that nextDecoded holds
    bool ended = false;
    bool failed = false;
    juce::int64 framesAppended = 0;
    int emptyDecodes = 0;
    static constexpr int maxEmptyDecodes = 100000;

    JUCE_DECLARE_NON_COPYABLE (DecodedFramesReader)
};
