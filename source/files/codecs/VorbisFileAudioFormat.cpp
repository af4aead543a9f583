#include "files/codecs/VorbisFileAudioFormat.h"

#include "files/codecs/DecodedFramesReader.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <limits>

namespace
{
class VorbisFileReader final : public DecodedFramesReader
{
public:
    explicit VorbisFileReader (juce::InputStream* in)
        : DecodedFramesReader (in, "Ogg-Vorbis file"),
          streamStart (in->getPosition())
    {
        if (! openAtStart())
            return;

        const auto* first = ov_info (&file, -1);

        if (first == nullptr || first->channels < 1 || first->rate < 1)
            return;

        sampleRate = (double) first->rate;
        numChannels = (unsigned int) first->channels;
        bitsPerSample = 16;

        if (countFrames() && openAtStart())
            setOpen();
    }

    ~VorbisFileReader() override { close(); }

protected:
    Decoded decodeMore() override
    {
        float** pcm = nullptr;
        const auto frames = readFloat (pcm, 4096);

        if (frames < 0)
            return Decoded::failed;

        if (frames == 0)
            return Decoded::end;

        auto* const* out = appendFrames (frames);

        for (int c = 0; c < (int) numChannels; ++c)
            juce::FloatVectorOperations::copy (out[c], pcm[c], frames);

        return Decoded::frames;
    }

    // The stream is read without seeking (see openAtStart): a new position is reached by decoding
    // from the top, leaving out the frames before it.
    bool seekDecoder (juce::int64 frame) override
    {
        if (! openAtStart())
            return false;

        for (juce::int64 skipped = 0; skipped < frame;)
        {
            float** pcm = nullptr;
            const auto frames = readFloat (pcm, (int) juce::jmin ((juce::int64) 4096, frame - skipped));

            if (frames <= 0)
                return false;

            skipped += frames;
        }

        return true;
    }

private:
    // Opened as a stream that cannot seek: libvorbisfile then reads only the first stream's headers
    // and meets the later ones as it decodes, where a broken one ends the sound. (Opened seekable,
    // it walks the whole chain first and leaks on a later stream whose headers are broken.)
    bool openAtStart()
    {
        close();

        if (! input->setPosition (streamStart))
            return false;

        const ov_callbacks callbacks { readStream, nullptr, nullptr, nullptr };
        fileOpen = ov_open_callbacks (input, &file, nullptr, 0, callbacks) == 0;
        return fileOpen;
    }

    void close()
    {
        if (fileOpen)
            ov_clear (&file);

        fileOpen = false;
    }

    // The next decoded frames (at most maxFrames) of a stream in the first one's format: 0 at the
    // end of the chain or at a stream in another format, negative when the decoder cannot go on.
    int readFloat (float**& pcm, int maxFrames)
    {
        for (;;)
        {
            int link = 0;
            const auto frames = ov_read_float (&file, &pcm, maxFrames, &link);

            if (frames == OV_HOLE)
                continue;

            if (frames <= 0)
                return (int) frames;

            const auto* info = ov_info (&file, -1);
            return info != nullptr && info->channels == (int) numChannels && (double) info->rate == sampleRate ? (int) frames : 0;
        }
    }

    // The length is what decodes: the stream is decoded once on opening and its frames counted,
    // since the granule positions that would give it are the encoder's word. A decoding error ends
    // the count there, as it ends the sound (given up when the thread is asked to stop).
    bool countFrames()
    {
        lengthInSamples = 0;

        for (;;)
        {
            if (juce::Thread::currentThreadShouldExit())
                return false;

            float** pcm = nullptr;
            const auto frames = readFloat (pcm, 4096);

            if (frames <= 0)
                return true;

            lengthInSamples += frames;
        }
    }

    static size_t readStream (void* buffer, size_t size, size_t count, void* stream)
    {
        // Vorbisfile reads bytes (size 1); a count that would overflow is not asked for.
        return size == 0 || count > std::numeric_limits<size_t>::max() / size
                   ? 0
                   : readInput (*static_cast<juce::InputStream*> (stream), buffer, size * count) / size;
    }

    const juce::int64 streamStart;
    OggVorbis_File file {};
    bool fileOpen = false;
};
}

juce::AudioFormatReader* VorbisFileAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return DecodedFramesReader::open<VorbisFileReader> (sourceStream, deleteStreamIfOpeningFails);
}
