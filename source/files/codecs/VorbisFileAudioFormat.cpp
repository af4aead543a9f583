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
        : DecodedFramesReader (in, "Ogg-Vorbis file")
    {
        const ov_callbacks callbacks { readStream, seekStream, nullptr, tellStream };

        if (ov_open_callbacks (input, &file, nullptr, 0, callbacks) != 0)
            return;

        fileOpen = true;
        const auto* first = ov_info (&file, 0);

        if (first == nullptr || first->channels < 1 || first->rate < 1)
            return;

        sampleRate = (double) first->rate;
        numChannels = (unsigned int) first->channels;
        bitsPerSample = 16;
        lengthInSamples = 0;

        for (int link = 0; link < (int) ov_streams (&file) && isFirstFormat (link); ++link)
        {
            const auto frames = ov_pcm_total (&file, link);

            if (frames < 0)
                return;

            lengthInSamples += frames;
        }

        // Opening a chain leaves the decoder in its last stream: it starts again at the top.
        if (ov_pcm_seek (&file, 0) == 0)
            setOpen();
    }

    ~VorbisFileReader() override
    {
        if (fileOpen)
            ov_clear (&file);
    }

protected:
    Decoded decodeMore() override
    {
        float** pcm = nullptr;
        int link = 0;
        const auto frames = ov_read_float (&file, &pcm, 4096, &link);

        if (frames == OV_HOLE)
            return Decoded::frames;

        if (frames < 0)
            return Decoded::failed;

        if (frames == 0 || ! isFirstFormat (link))
            return Decoded::end;

        auto* const* out = appendFrames ((int) frames);

        for (int c = 0; c < (int) numChannels; ++c)
            juce::FloatVectorOperations::copy (out[c], pcm[c], (int) frames);

        return Decoded::frames;
    }

    bool seekDecoder (juce::int64 frame) override
    {
        return ov_pcm_seek (&file, (ogg_int64_t) frame) == 0;
    }

private:
    bool isFirstFormat (int link)
    {
        const auto* info = ov_info (&file, link);
        return info != nullptr && info->channels == (int) numChannels && (double) info->rate == sampleRate;
    }

    static size_t readStream (void* buffer, size_t size, size_t count, void* stream)
    {
        // Vorbisfile reads bytes (size 1); a count that would overflow is not asked for.
        return size == 0 || count > std::numeric_limits<size_t>::max() / size
                   ? 0
                   : readInput (*static_cast<juce::InputStream*> (stream), buffer, size * count) / size;
    }

    static int seekStream (void* stream, ogg_int64_t offset, int whence)
    {
        return seekInput (*static_cast<juce::InputStream*> (stream), offset, whence) ? 0 : -1;
    }

    static long tellStream (void* stream)
    {
        return (long) static_cast<juce::InputStream*> (stream)->getPosition();
    }

    OggVorbis_File file {};
    bool fileOpen = false;
};
}

juce::AudioFormatReader* VorbisFileAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return DecodedFramesReader::open<VorbisFileReader> (sourceStream, deleteStreamIfOpeningFails);
}
