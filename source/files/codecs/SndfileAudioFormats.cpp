/*
 * Reads WAV and AIFF through libsndfile, fed by the reader's juce::InputStream through a virtual
 * I/O table. Each reader first checks the file's four-byte tag and rewinds, then opens the file,
 * refuses any major format outside its list, and asks for floats. decodeMore then reads
 * interleaved blocks, which the base splits by channel. The WAV format keeps the framework's
 * writer; the AIFF format is a format of its own that never writes.
 */
#include "files/codecs/SndfileAudioFormats.h"

#include "files/codecs/DecodedFramesReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace
{
/** A file that begins with one of the given four-byte tags and is of one of the given major
    formats, read through libsndfile. */
class SndfileReader : public DecodedFramesReader
{
public:
    SndfileReader (juce::InputStream* in, const juce::String& formatName, std::initializer_list<const char*> tags,
                   std::initializer_list<int> majorFormats)
        : DecodedFramesReader (in, formatName)
    {
        // libsndfile reads many more kinds of file than this format's: it is not even shown the
        // others (its Ogg reader leaks on some broken headers).
        char tag[4] = {};
        // The tag is read from the stream's current position, which need not be 0, and the stream
        // is put back there so that libsndfile sees the whole header.
        const auto start = input->getPosition();
        const auto tagged = input->read (tag, 4) == 4
                            && std::any_of (tags.begin(), tags.end(), [&] (const char* t) { return std::memcmp (tag, t, 4) == 0; });

        if (! tagged || ! input->setPosition (start))
            return;

        SF_VIRTUAL_IO io { lengthOf, seekStream, readStream, writeStream, positionOf };
        SF_INFO info {};
        // A file that opens but fails the checks below stays in file, so the destructor still
        // closes it.
        file = sf_open_virtual (&io, SFM_READ, &info, input);

        const auto major = info.format & SF_FORMAT_TYPEMASK;

        // info.frames of 0 is allowed: such a file opens with a length of 0.
        if (file == nullptr || std::find (majorFormats.begin(), majorFormats.end(), major) == majorFormats.end()
            || info.channels < 1 || info.samplerate < 1 || info.frames < 0)
            return;

        // Integer samples come as floats in -1..1.
        sf_command (file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        bitsPerSample = bitsOf (info.format & SF_FORMAT_SUBMASK);
        lengthInSamples = info.frames;
        setOpen();
    }

    ~SndfileReader() override
    {
        if (file != nullptr)
            sf_close (file);
    }

protected:
    Decoded decodeMore() override
    {
        // About 4096 samples a call (at most 1024 channels: at least four frames).
        float interleaved[4096];
        // Frames per call are 4096 / numChannels, rounded down: stereo gives 2048, six channels
        // 682.
        const auto frames = (int) sf_readf_float (file, interleaved, (sf_count_t) std::size (interleaved) / numChannels);

        if (frames <= 0)
            return sf_error (file) == SF_ERR_NO_ERROR ? Decoded::end : Decoded::failed;

        appendInterleaved (interleaved, frames);
        return Decoded::frames;
    }

    bool seekDecoder (juce::int64 frame) override
    {
        // sf_seek gives the frame reached, or -1; only the exact frame counts as success.
        return sf_seek (file, frame, SEEK_SET) == frame;
    }

private:
    static unsigned int bitsOf (int subformat)
    {
        switch (subformat)
        {
            case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: return 8;
            case SF_FORMAT_PCM_16: return 16;
            case SF_FORMAT_PCM_24: return 24;
            case SF_FORMAT_DOUBLE: return 64;
            // Float, and any subformat not listed here, report 32 bits.
            default: return 32;
        }
    }

    static juce::InputStream& stream (void* in) { return *static_cast<juce::InputStream*> (in); }

    static sf_count_t lengthOf (void* in) { return stream (in).getTotalLength(); }
    static sf_count_t positionOf (void* in) { return stream (in).getPosition(); }
    // A negative byte count is read as none.
    static sf_count_t readStream (void* buffer, sf_count_t bytes, void* in) { return (sf_count_t) readInput (stream (in), buffer, (size_t) std::max<sf_count_t> (0, bytes)); }
    // Files are opened for reading only, so nothing is ever written.
    static sf_count_t writeStream (const void*, sf_count_t, void*) { return 0; }

    static sf_count_t seekStream (sf_count_t offset, int whence, void* in)
    {
        // The new position, or -1 when seekInput refuses.
        return seekInput (stream (in), offset, whence) ? stream (in).getPosition() : -1;
    }

    SNDFILE* file = nullptr;
};

struct WavReader : public SndfileReader
{
    explicit WavReader (juce::InputStream* in)
        : SndfileReader (in, "WAV file", { "RIFF", "RIFX", "RF64" }, { SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64 }) {}
};

struct AiffReader : public SndfileReader
{
    explicit AiffReader (juce::InputStream* in) : SndfileReader (in, "AIFF file", { "FORM" }, { SF_FORMAT_AIFF }) {}
};
}

juce::AudioFormatReader* SndfileWavAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return DecodedFramesReader::open<WavReader> (sourceStream, deleteStreamIfOpeningFails);
}

SndfileAiffAudioFormat::SndfileAiffAudioFormat()
    : juce::AudioFormat ("AIFF file", ".aiff .aif .aifc")
{
}

juce::Array<int> SndfileAiffAudioFormat::getPossibleSampleRates()
{
    // A temporary framework AIFF format gives the rates and depths, so this format reports the
    // same lists.
    return juce::AiffAudioFormat().getPossibleSampleRates();
}

juce::Array<int> SndfileAiffAudioFormat::getPossibleBitDepths()
{
    return juce::AiffAudioFormat().getPossibleBitDepths();
}

juce::AudioFormatWriter* SndfileAiffAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                                 const juce::StringPairArray&, int)
{
    return nullptr;
}

juce::AudioFormatReader* SndfileAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return DecodedFramesReader::open<AiffReader> (sourceStream, deleteStreamIfOpeningFails);
}
