/*
 * Reads MP3 streams through libmpg123, with the reader's juce::InputStream behind read and seek
 * callbacks. Opening fixes the output to 32-bit floats in one or two channels, scans the stream
 * for its length and records the rate and channel count it opened with. Each decodeMore call then
 * decodes up to 4096 floats, and a format change mid-stream ends the sound. The format class reads
 * only.
 */
#include "files/codecs/Mpg123AudioFormat.h"

#include "files/codecs/DecodedFramesReader.h"

#include <mpg123.h>

#include <cstdio>

namespace
{
class Mpg123Reader final : public DecodedFramesReader
{
public:
    explicit Mpg123Reader (juce::InputStream* in)
        : DecodedFramesReader (in, "MP3 file")
    {
        // Created with the default decoder and no error code passed out; a null handle leaves the
        // reader unopened.
        handle = mpg123_new (nullptr, nullptr);

        if (handle != nullptr && openStream())
            setOpen();
    }

    ~Mpg123Reader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

protected:
    Decoded decodeMore() override
    {
        // 4096 floats hold 2048 stereo frames or 4096 mono ones; bytes / (4 × channels) gives the
        // frame count, so 16384 bytes of stereo make 2048 frames.
        float interleaved[4096];
        size_t bytes = 0;
        const auto result = mpg123_read (handle, interleaved, sizeof (interleaved), &bytes);

        // NEW_FORMAT with the same rate, channels and encoding is not an error: its bytes are
        // added and decoding goes on.
        if (result == MPG123_NEW_FORMAT && ! formatIsUnchanged())
            return Decoded::end;

        if (result != MPG123_OK && result != MPG123_DONE && result != MPG123_NEW_FORMAT)
            return Decoded::failed;

        appendInterleaved (interleaved, (int) (bytes / (sizeof (float) * numChannels)));

        // DONE may come with the last bytes, which are added before the end is reported.
        return result == MPG123_DONE ? Decoded::end : Decoded::frames;
    }

    bool seekDecoder (juce::int64 frame) override
    {
        // mpg123_seek gives the offset reached, or a negative error; anything other than the frame
        // asked for is a failed seek.
        return mpg123_seek (handle, (off_t) frame, SEEK_SET) == (off_t) frame;
    }

private:
    bool openStream()
    {
        // Quiet (nothing on the console), gapless, and one format for the whole stream.
        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0);

        // Every rate the decoder knows, one or two channels, as 32-bit floats.
        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);
        // Every output format is cleared first, so only the float formats allowed below can be
        // chosen.
        mpg123_format_none (handle);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        // The callbacks receive input as their handle; no cleanup callback is given, since the
        // stream belongs to the reader.
        if (mpg123_replace_reader_handle (handle, readStream, seekStream, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, input) != MPG123_OK)
            return false;

        long rate = 0;
        int channels = 0, encoding = 0;

        if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
            || rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
            return false;

        // The length a header claims is not taken on trust: the scan counts the frames.
        if (mpg123_scan (handle) != MPG123_OK)
            return false;

        const auto length = mpg123_length (handle);

        if (length < 0)
            return false;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        lengthInSamples = (juce::int64) length;
        // Kept for formatIsUnchanged, which compares each later format against these.
        openedRate = rate;
        openedChannels = channels;
        return true;
    }

    bool formatIsUnchanged()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat (handle, &rate, &channels, &encoding) == MPG123_OK
               && rate == openedRate && channels == openedChannels && encoding == MPG123_ENC_FLOAT_32;
    }

    static mpg123_ssize_t readStream (void* stream, void* buffer, size_t bytes)
    {
        return (mpg123_ssize_t) readInput (*static_cast<juce::InputStream*> (stream), buffer, bytes);
    }

    static off_t seekStream (void* stream, off_t offset, int whence)
    {
        auto& in = *static_cast<juce::InputStream*> (stream);
        // The new position, or -1 for a seek that seekInput refuses.
        return seekInput (in, offset, whence) ? (off_t) in.getPosition() : -1;
    }

    mpg123_handle* handle = nullptr;
    long openedRate = 0;
    int openedChannels = 0;
};
}

Mpg123AudioFormat::Mpg123AudioFormat()
    : juce::AudioFormat ("MP3 file", ".mp3")
{
}

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    // No bit depths are listed, since there is no writer.
    return {};
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return DecodedFramesReader::open<Mpg123Reader> (sourceStream, deleteStreamIfOpeningFails);
}

juce::AudioFormatWriter* Mpg123AudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                             const juce::StringPairArray&, int)
{
    return nullptr;
}
