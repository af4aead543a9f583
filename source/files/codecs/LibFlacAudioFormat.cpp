/*
 * Reads FLAC streams with libFLAC's stream decoder, which gets its bytes through callbacks that
 * read and seek the reader's juce::InputStream. On opening, a metadata pass lets the first
 * STREAMINFO block set rate, channels and depth. Every frame is then decoded once only to count
 * it, the decoder is reset, and the metadata is read again; the count becomes lengthInSamples.
 * After that, each decodeMore call decodes one frame, the write callback scales its samples to
 * floats into the base's buffer, and seeks go to libFLAC's absolute seek.
 */
#include "files/codecs/LibFlacAudioFormat.h"

#include "files/codecs/DecodedFramesReader.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
class LibFlacReader final : public DecodedFramesReader
{
public:
    // The decoder is created before the body runs; when creation fails the reader stays unopened
    // and the destructor has nothing to delete.
    explicit LibFlacReader (juce::InputStream* in)
        : DecodedFramesReader (in, "FLAC file"),
          decoder (FLAC__stream_decoder_new())
    {
        if (decoder == nullptr)
            return;

        // No MD5 sum is computed over the decoded samples.
        FLAC__stream_decoder_set_md5_checking (decoder, false);

        const auto initialised = FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback,
                                                                   lengthCallback, eofCallback, writeCallback,
                                                                   metadataCallback, errorCallback, this);

        // Each step needs the one before. The metadata pass must find a STREAMINFO block, which
        // sets numChannels and sampleRate, or the stream is refused before countFrames decodes
        // anything.
        if (initialised == FLAC__STREAM_DECODER_INIT_STATUS_OK && FLAC__stream_decoder_process_until_end_of_metadata (decoder)
            && numChannels > 0 && sampleRate > 0 && countFrames())
            setOpen();
    }

    ~LibFlacReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

protected:
    Decoded decodeMore() override
    {
        // One call processes at most one frame or metadata block; a frame's samples reach the
        // buffer through writeCallback and useFrame before it returns.
        if (! FLAC__stream_decoder_process_single (decoder))
            return Decoded::failed;

        // Frames decoded by the call that reached the end are already held, so Decoded::end still
        // lets readSamples hand them out.
        return FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM ? Decoded::end
                                                                                              : Decoded::frames;
    }

    bool seekDecoder (juce::int64 frame) override
    {
        if (FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) frame))
            return true;

        // A failed seek leaves the decoder unusable until it is flushed.
        FLAC__stream_decoder_flush (decoder);
        return false;
    }

private:
    // The header's sample count is the encoder's word, and a file may lie or say nothing: the
    // length is what decodes. The frames are decoded once and counted, then the decoder starts
    // again at the top.
    bool countFrames()
    {
        // With counting set, useFrame adds block sizes and stores nothing: ten frames of 4096
        // samples count 40960.
        counting = true;

        while (FLAC__stream_decoder_get_state (decoder) != FLAC__STREAM_DECODER_END_OF_STREAM)
            if (juce::Thread::currentThreadShouldExit() || ! FLAC__stream_decoder_process_single (decoder))
                return false;

        counting = false;

        // The reset puts the decoder back at the start of the stream; the second metadata pass
        // calls useStreamInfo again, which keeps the format from the first.
        if (! FLAC__stream_decoder_reset (decoder) || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
            return false;

        // The count replaces the total_samples that useStreamInfo stored, which is 0 when the
        // header does not give it.
        lengthInSamples = counted;
        return true;
    }

    // The first stream header sets the format for good (the decoder reads it again after a reset).
    void useStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        if (numChannels > 0)
            return;

        sampleRate = info.sample_rate;
        numChannels = info.channels;
        bitsPerSample = info.bits_per_sample;
        lengthInSamples = (juce::int64) info.total_samples;
    }

    void useFrame (const FLAC__Frame& frame, const FLAC__int32* const* samples)
    {
        const auto frames = (int) frame.header.blocksize;

        if (counting)
        {
            counted += frames;
            return;
        }

        const auto frameChannels = (int) frame.header.channels;
        // scale is 2^(1 - bits). For 16-bit frames it is 2^-15, so -32768 gives -1.0 and 32767
        // about 0.99997; the depth is held to 1..32 so the exponent stays in range.
        const auto scale = std::ldexp (1.0, 1 - (int) juce::jlimit (1u, 32u, frame.header.bits_per_sample));
        auto* const* out = appendFrames (frames);

        for (int c = 0; c < (int) numChannels; ++c)
        {
            // Channels the frame lacks are filled with zeros; frame channels beyond numChannels
            // are not copied.
            if (c < frameChannels)
                for (int i = 0; i < frames; ++i)
                    out[c][i] = (float) (samples[c][i] * scale);
            else
                juce::FloatVectorOperations::clear (out[c], frames);
        }
    }

    static LibFlacReader& self (void* client) { return *static_cast<LibFlacReader*> (client); }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        *bytes = readInput (*self (client).input, buffer, *bytes);
        // Zero bytes, whether at the end or after a read that failed, is reported as the end of
        // the stream.
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        // Offsets above the int64 range are refused before the cast, so the position passed on
        // never goes negative.
        return offset <= (FLAC__uint64) std::numeric_limits<juce::int64>::max() && seekInput (*self (client).input, (juce::int64) offset, SEEK_SET)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) self (client).input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        const auto total = self (client).input->getTotalLength();

        // A stream of unknown length gives a negative total, and libFLAC is told the length is
        // unsupported.
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;

        *length = (FLAC__uint64) total;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* client)
    {
        return self (client).input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* client)
    {
        self (client).useFrame (*frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            self (client).useStreamInfo (metadata->data.stream_info);
    }

    // Damaged frames are reported here and skipped by the decoder, which goes on at the next one.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    // Owned by the reader and deleted in the destructor; null when creation failed.
    FLAC__StreamDecoder* decoder;
    bool counting = false;
    juce::int64 counted = 0;
};
}

juce::AudioFormatReader* LibFlacAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return DecodedFramesReader::open<LibFlacReader> (sourceStream, deleteStreamIfOpeningFails);
}
