/*
 * Reads a pad's sound from the console into a 16-bit, 48 kHz PCM WAV file, and rescales an
 * existing WAV file to a peak of 0.99. readPadAudioToWav asks the device for the channel count and
 * byte length, then writes the RIFF header, fmt chunk and data chunk start. Only then does it
 * start the read and copy the streamed blocks straight into the data chunk. normaliseWavFile
 * measures the peak, writes the scaled audio into a ReplacementFile, reads that file back to check
 * it, and only then swaps it in. Both check the thread's stop request after each block and report
 * progress as a percentage.
 */
#include "files/PadSoundDownload.h"

#include "device/MixdeckDevice.h"
#include "files/CRiffFile.h"
#include "files/ReplacementFile.h"
#include "files/VantAudioFormatManager.h"

#include <cmath>

namespace AudioUtils
{
namespace
{
constexpr juce::uint32 padSampleRate = 48000;

// Each field is written only while the earlier writes returned ok, so the first error code is what
// comes back. Byte rate is rate × 2 bytes × channels: stereo gives 48000 × 2 × 2 = 192000, and a
// block align of 4.
int writeFormatChunk (CRiffFile& wav, juce::uint16 channels)
{
    int result = wav.beginChunk (CRiffFile::fmtId);
    if (result == CFile::ok) result = wav.writeUInt16 (1);   // PCM
    if (result == CFile::ok) result = wav.writeUInt16 (channels);
    if (result == CFile::ok) result = wav.writeUInt32 (padSampleRate);
    if (result == CFile::ok) result = wav.writeUInt32 (padSampleRate * 2u * channels);
    if (result == CFile::ok) result = wav.writeUInt16 ((juce::uint16) (2 * channels));
    if (result == CFile::ok) result = wav.writeUInt16 (16);
    if (result == CFile::ok) result = wav.endChunk();
    return result;
}
}

bool readPadAudioToWav (MixdeckDevice& device, const juce::File& target, juce::Thread& thread, int pad,
                        const std::function<void (float)>& progress)
{
    // Only the low six bits are kept, so pad numbers map into 0 to 63.
    const auto padIndex = (std::uint8_t) (pad & 0x3F);
    const auto channels = device.getPadChannels (padIndex);

    if (channels == 0)
        return false;

    std::uint32_t length = 0;

    if (! device.getPadAudioLength (padIndex, length) || length == 0)
        return false;

    CRiffFile wav;

    if (wav.open (target.getFullPathName(), "wb") != CFile::ok)
        return false;

    // A header that cannot be written means a broken file: no block is read and the download fails.
    int written = wav.writeHeader();
    if (written == CFile::ok) written = writeFormatChunk (wav, channels);
    if (written == CFile::ok) written = wav.beginChunk (CRiffFile::dataId);

    if (written != CFile::ok)
    {
        wav.close();
        return false;
    }

    device.beginPadAudioRead();

    // This is a ceiling division. With a 2048-byte bulkSize, a length of 5000 gives 3 blocks, and
    // the trimmed write below stores 2048, 2048 and 904 bytes.
    const auto blocks = ((juce::int64) length + MixdeckDevice::bulkSize - 1) / MixdeckDevice::bulkSize;
    auto left = (juce::int64) length;
    bool arrived = true;
    MixdeckDevice::Block block;

    // A missing block or a failed write ends the loop early. Then left stays above zero or written
    // is not ok, so the final result is false.
    for (juce::int64 i = 0; i < blocks && arrived && written == CFile::ok; ++i)
    {
        arrived = device.AwaitHidReport3 (block.data());

        if (arrived)
        {
            const auto n = juce::jmin (left, (juce::int64) MixdeckDevice::bulkSize);
            written = wav.write ((size_t) n, block.data());
            left -= n;

            if (progress != nullptr)
                progress ((float) ((double) i / (double) blocks * 100.0));
        }

        // The stop request is checked after every block, including one that did not arrive.
        if (thread.threadShouldExit())
        {
            wav.close();
            return false;
        }
    }

    // Ending the chunk patches the sizes and adds the pad byte; close flushes: both can fail too.
    const auto ended = wav.endChunk();
    const auto closed = wav.close();
    return arrived && left == 0 && written == CFile::ok && ended == CFile::ok && closed == CFile::ok;
}

int normaliseWavFile (const juce::File& wav, juce::Thread& thread, const std::function<void (float)>& progress)
{
    auto* formats = VantAudioFormatManager::getInstance();
    if (formats == nullptr)
        return normaliseFailed;

    auto reader = formats->createReaderFor (wav);

    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples < 0)
        return normaliseFailed;

    // Only the first two channels are kept, matching the two slots in levels.
    const int channels = juce::jmin ((int) reader->numChannels, 2);
    const auto frames = reader->lengthInSamples;

    juce::Range<float> levels[2];
    reader->readMaxLevels (0, frames, levels, channels);

    // Copying the mono range into the second slot lets the loop over both ranges give the one
    // channel's peak.
    if (channels == 1)
        levels[1] = levels[0];

    float peak = 0;
    for (const auto& range : levels)
        peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));

    // Silence has no gain that would lift it to 0.99: it stays as it is.
    if (! (peak > 0))
        return normaliseDone;

    // For example, a peak of 0.5 gives a gain of 1.98.
    const float gain = 0.99f / peak;

    // Written beside the original and swapped in only when complete; the temporary file removes
    // itself otherwise.
    ReplacementFile temporary (wav);
    auto stream = temporary.getFile().createOutputStream (0x8000);

    if (stream == nullptr || stream->failedToOpen())
        return normaliseFailed;

    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatWriter> writer (wavFormat.createWriterFor (stream.get(), reader->sampleRate,
                                                                               (unsigned int) channels,
                                                                               (int) reader->bitsPerSample, {}, 0));
    if (writer == nullptr)
        return normaliseFailed;

    stream.release();   // the writer owns it now

    // Each block holds 2048 bytes of 16-bit audio: 1024 frames for mono, 512 for stereo.
    const int framesPerBlock = 2048 / (2 * channels);
    juce::AudioBuffer<float> buffer (channels, framesPerBlock);

    for (juce::int64 position = 0; position < frames;)
    {
        const auto n = (int) juce::jmin ((juce::int64) framesPerBlock, frames - position);
        buffer.clear (0, n);

        if (! reader->read (&buffer, 0, n, position, true, true))
            return normaliseFailed;

        buffer.applyGain (0, n, gain);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return normaliseFailed;

        position += n;

        if (progress != nullptr)
            progress ((float) (100.0 - (double) (frames - position) / (double) frames * 100.0));

        if (thread.threadShouldExit())
            return normaliseCancelled;
    }

    // Destroying the writer closes the new file before it is read back. Destroying the reader
    // releases the original before it is replaced.
    writer.reset();
    reader.reset();

    // The writer cannot report a failed flush or close: the new file must read back whole before
    // it replaces the original.
    auto check = formats->createReaderFor (temporary.getFile());

    // A file that comes back shorter or with another channel count would lose audio, so the
    // original is kept.
    if (check == nullptr || check->lengthInSamples != frames || (int) check->numChannels != channels)
        return normaliseFailed;

    check.reset();
    return temporary.replaceTarget() ? normaliseDone : normaliseFailed;
}
}
