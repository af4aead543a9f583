#include "files/codecs/DecodedFramesReader.h"

#include <cstdio>
#include <limits>

DecodedFramesReader::DecodedFramesReader (juce::InputStream* sourceStream, const juce::String& formatName)
    : juce::AudioFormatReader (sourceStream, formatName)
{
    usesFloatingPointData = true;
}

size_t DecodedFramesReader::readInput (juce::InputStream& in, void* buffer, size_t bytes)
{
    return (size_t) juce::jmax (0, in.read (buffer, (int) juce::jmin (bytes, (size_t) std::numeric_limits<int>::max())));
}

bool DecodedFramesReader::seekInput (juce::InputStream& in, juce::int64 offset, int whence)
{
    juce::int64 base = 0;

    if (whence == SEEK_CUR)
        base = in.getPosition();
    else if (whence == SEEK_END)
        base = in.getTotalLength();
    else if (whence != SEEK_SET)
        return false;

    // Offsets come from the file's own fields: neither before the start nor past 64 bits.
    return base >= 0 && offset >= -base && offset <= std::numeric_limits<juce::int64>::max() - base
           && in.setPosition (base + offset);
}

float* const* DecodedFramesReader::appendFrames (int numFrames)
{
    // Everything held has been handed out: start again at the front rather than grow.
    if (nextDecoded >= decodedFrames)
        nextDecoded = decodedFrames = 0;

    const auto needed = decodedFrames + numFrames;

    // The buffer grows to what one decoding call gives, and is reused from then on.
    if (decoded.getNumChannels() != (int) numChannels || decoded.getNumSamples() < needed)
        decoded.setSize ((int) numChannels, needed, true, false, true);

    channelPointers.resize ((size_t) numChannels);

    for (int c = 0; c < (int) numChannels; ++c)
        channelPointers[(size_t) c] = decoded.getWritePointer (c, decodedFrames);

    decodedFrames = needed;
    framesAppended += numFrames;
    return channelPointers.data();
}

void DecodedFramesReader::appendInterleaved (const float* samples, int numFrames)
{
    if (numFrames <= 0)
        return;

    const auto channels = (int) numChannels;
    auto* const* out = appendFrames (numFrames);

    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < channels; ++c)
            out[c][i] = samples[i * channels + c];
}

bool DecodedFramesReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                       juce::int64 startSampleInFile, int numSamples)
{
    auto* const* dest = reinterpret_cast<float* const*> (destSamples);
    // Past lengthInSamples there is nothing to decode.
    const auto wanted = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, lengthInSamples - startSampleInFile);
    int done = 0;

    if (wanted > 0 && startSampleInFile != position)
    {
        // A stream that ended early has nothing further on to seek to: that part reads as zeros.
        const bool onlyZerosAhead = ended && ! failed && startSampleInFile > position;
        nextDecoded = decodedFrames = 0;
        position = startSampleInFile;

        if (! onlyZerosAhead)
        {
            ended = false;
            failed = ! seekDecoder (startSampleInFile);
        }
    }

    while (done < wanted && ! failed)
    {
        if (nextDecoded < decodedFrames)
        {
            const auto n = juce::jmin (decodedFrames - nextDecoded, wanted - done);

            for (int c = 0; c < numDestChannels; ++c)
                if (dest[c] != nullptr)
                    juce::FloatVectorOperations::copy (dest[c] + startOffsetInDestBuffer + done, decoded.getReadPointer (c, nextDecoded), n);

            nextDecoded += n;
            position += n;
            done += n;
            continue;
        }

        if (ended)
            break;

        const auto appendedBefore = framesAppended;
        const auto result = decodeMore();
        ended = result != Decoded::frames;
        failed = result == Decoded::failed;

        // Each call of a sound decoder consumes input, so this is bounded by the stream's length;
        // a decoder that keeps adding nothing without ending is stuck, and that is a failure.
        emptyDecodes = framesAppended > appendedBefore ? 0 : emptyDecodes + 1;

        if (emptyDecodes > maxEmptyDecodes)
            failed = ended = true;
    }

    for (int c = 0; c < numDestChannels; ++c)
        if (dest[c] != nullptr)
            juce::FloatVectorOperations::clear (dest[c] + startOffsetInDestBuffer + done, numSamples - done);

    return ! failed;
}
