// Files from anywhere, read through the audio format manager: MP3 through libmpg123 (lengths at
// every rate, the factory sounds, a file the framework's decoder wrote past its buffers on), FLAC
// through libFLAC, chained Ogg-Vorbis streams, and WAV and AIFF sample sizes that the framework's
// readers cannot copy.

#include "PadSoundFixtures.h"

#include "files/FactorySounds.h"
#include "files/PadSoundUpload.h"
#include "files/VantAudioFormatManager.h"

using namespace padtest;
using namespace AudioUtils;

namespace
{
juce::File mp3Fixture (const juce::String& name)
{
    return juce::File (VANT_MP3_FIXTURES).getChildFile (name);
}

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
{
    return VantAudioFormatManager::getInstance()->createReaderFor (file);
}

/** The reader's whole sound as floats, one channel per channel of the reader. */
juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> sound ((int) reader.numChannels, (int) reader.lengthInSamples);
    EXPECT_TRUE (reader.read (sound.getArrayOfWritePointers(), sound.getNumChannels(), 0, sound.getNumSamples()));
    return sound;
}

/** Signal to difference, in dB, of channel c of decoded against expected (frame -> value). */
double signalToDifference (const juce::AudioBuffer<float>& decoded, int c, int frames,
                           const std::function<double (int)>& expected)
{
    double signal = 0, difference = 0;

    for (int i = 0; i < frames; ++i)
    {
        const auto e = expected (i);
        signal += e * e;
        difference += std::pow (decoded.getSample (c, i) - e, 2);
    }

    return 10 * std::log10 (signal / std::max (difference, 1e-30));
}

class DecodedSounds : public ConsoleRig
{
protected:
    /** Sends the file to pad 0 on a worker thread. */
    int upload (const juce::File& file)
    {
        int result = -1;
        Worker worker ([&] (juce::Thread& thread) { result = sendAudioFileToPad (device, model, file.getFullPathName(), thread, 0, "s", {}); });
        EXPECT_TRUE (worker.runToEnd());
        return result;
    }
};

TEST_F (DecodedSounds, Mp3TonesLastTheirKnownDurationAtEveryRateAndOnThePad)
{
    // Half a second of a 440 Hz sine at half scale (make-tones.sh); 22.05 kHz files are MPEG-2,
    // whose frames hold 576 samples, the others MPEG-1 with 1152.
    for (int rate : { 22050, 32000, 44100, 48000 })
    {
        for (int channels : { 1, 2 })
        {
            const auto file = mp3Fixture ("tone-" + juce::String (rate) + "-" + juce::String (channels) + ".mp3");
            const auto what = file.getFileName();
            auto reader = open (file);
            ASSERT_NE (reader, nullptr) << what;
            EXPECT_EQ (reader->sampleRate, rate) << what;
            EXPECT_EQ ((int) reader->numChannels, channels) << what;
            ASSERT_EQ (reader->lengthInSamples, rate / 2) << what;

            // The tone from the first frame on: the encoder's delay is not part of the sound.
            const auto sound = readAll (*reader);
            for (int c = 0; c < channels; ++c)
                EXPECT_GT (signalToDifference (sound, c, rate / 2,
                                               [rate] (int i) { return 0.5 * std::sin (juce::MathConstants<double>::twoPi * 440 * i / rate); }),
                           20.0) << what << " channel " << c;

            EXPECT_EQ (upload (file), uploadSent) << what;
            EXPECT_EQ (console.pad (0).soundSize, 2u * (std::uint32_t) channels * 24000u) << what;
        }
    }
}

TEST_F (DecodedSounds, AnMp3ThatOverranTheFrameworksDecoderIsReadWithinBounds)
{
    // 266 bytes on which the framework's decoder indexed one past a 576-float array.
    const auto file = mp3Fixture ("intensity-stereo-576.mp3");

    if (auto reader = open (file))
        readAll (*reader);

    const auto result = upload (file);
    EXPECT_TRUE (result == uploadSent || result == uploadCorruptFile) << result;
}

TEST (Mp3Decoding, FactorySoundsDecodeAsTheFrameworkDidOverTheirFrames)
{
    // The framework's decoder is the reference for the samples; its length is not (it counts 1152
    // samples in each of these MPEG-2 frames, which hold 576). Short blocks of a few frames differ
    // between the two decoders by up to a few hundredths.
    ScratchFolder scratch;
    juce::MP3AudioFormat reference;

    for (const auto& sound : getFactorySounds())
    {
        const auto file = scratch[juce::String (sound.stem) + ".mp3"];
        ASSERT_TRUE (file.replaceWithData (sound.data, sound.size));
        auto ours = open (file);
        std::unique_ptr<juce::AudioFormatReader> theirs (reference.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (ours, nullptr) << sound.stem;
        ASSERT_NE (theirs, nullptr) << sound.stem;

        EXPECT_EQ (ours->sampleRate, theirs->sampleRate) << sound.stem;
        EXPECT_EQ (ours->numChannels, theirs->numChannels) << sound.stem;
        ASSERT_GT (ours->lengthInSamples, 0) << sound.stem;
        ASSERT_LE (ours->lengthInSamples, theirs->lengthInSamples) << sound.stem;
        EXPECT_EQ (ours->lengthInSamples % 576, 0) << sound.stem;

        const auto frames = (int) ours->lengthInSamples;
        const auto decoded = readAll (*ours);
        juce::AudioBuffer<float> expected ((int) theirs->numChannels, frames);
        theirs->read (expected.getArrayOfWritePointers(), expected.getNumChannels(), 0, frames);

        for (int c = 0; c < decoded.getNumChannels(); ++c)
        {
            int near = 0;
            for (int i = 0; i < frames; ++i)
                near += std::abs (decoded.getSample (c, i) - expected.getSample (c, i)) <= 0.001f ? 1 : 0;

            EXPECT_GE (near, frames * 98 / 100) << sound.stem;
            EXPECT_GT (signalToDifference (decoded, c, frames, [&] (int i) { return expected.getSample (c, i); }), 25.0) << sound.stem;
        }
    }
}

namespace
{
/** Writes a FLAC file with the framework's writer: frames of the given integer samples (each
    within the bit depth), those of the second channel one frame ahead. */
void writeFlac (const juce::File& file, int channels, int bits, const std::vector<int>& samples)
{
    file.deleteFile();
    juce::FlacAudioFormat format;
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100, (unsigned int) channels, bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();

    // The writer takes samples at the top of 32 bits.
    std::vector<std::vector<int>> data ((size_t) channels, std::vector<int> (samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        for (int c = 0; c < channels; ++c)
            data[(size_t) c][i] = (int) ((std::uint32_t) samples[(i + (size_t) c) % samples.size()] << (32 - bits));

    std::vector<const int*> pointers;
    for (auto& channel : data)
        pointers.push_back (channel.data());
    pointers.push_back (nullptr);
    ASSERT_TRUE (writer->write (pointers.data(), (int) samples.size()));
}
}

TEST (FlacDecoding, SamplesComeBackExactlyWhetherOrNotTheLengthIsRecorded)
{
    ScratchFolder scratch;

    for (const auto& [channels, bits, lengthRecorded] : { std::tuple<int, int, bool> { 1, 16, true },
                                                          std::tuple<int, int, bool> { 2, 24, true },
                                                          std::tuple<int, int, bool> { 1, 16, false } })
    {
        // Negative samples throughout, the extremes of the bit depth among them.
        const auto top = (1 << (bits - 1)) - 1;
        std::vector<int> samples;
        for (int i = 0; i < 10000; ++i)
            samples.push_back (i % 7 == 0 ? -top - 1 : i % 11 == 0 ? top : (i * 7919) % (2 * top) - top);

        const auto file = scratch["f" + juce::String (channels) + juce::String (bits) + ".flac"];
        writeFlac (file, channels, bits, samples);

        if (! lengthRecorded)
        {
            // The 36-bit sample count of the stream header, after "fLaC" and the block header.
            auto bytes = readBytes (file);
            bytes[21] &= 0xF0;
            std::fill (bytes.begin() + 22, bytes.begin() + 26, 0);
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        }

        if (! lengthRecorded)
        {
            // Counting the frames gives up on a thread asked to stop (an upload being cancelled).
            std::unique_ptr<juce::AudioFormatReader> opened;
            Worker stopping ([&] (juce::Thread& thread) { thread.signalThreadShouldExit(); opened = open (file); });
            ASSERT_TRUE (stopping.runToEnd());
            EXPECT_EQ (opened, nullptr);
        }

        auto reader = open (file);
        ASSERT_NE (reader, nullptr) << bits;
        EXPECT_EQ ((int) reader->numChannels, channels);
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) samples.size()) << bits;

        const auto sound = readAll (*reader);
        const auto scale = 1.0f / (float) (1 << (bits - 1));

        for (int c = 0; c < channels; ++c)
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ (sound.getSample (c, (int) i), (float) samples[(i + (size_t) c) % samples.size()] * scale) << bits << " " << i;
    }
}

namespace
{
/** An Ogg-Vorbis stream of a sine, made by the framework's writer. */
juce::MemoryBlock oggStream (int channels, double seconds)
{
    juce::MemoryBlock block;
    juce::OggVorbisAudioFormat format;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100, (unsigned int) channels, 16, {}, 0));
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
    {
        juce::AudioBuffer<float> sound (channels, (int) (44100 * seconds));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < sound.getNumSamples(); ++i)
                sound.setSample (c, i, 0.5f * std::sin ((float) i * 0.06f));

        writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
        writer.reset();
    }

    return block;
}
}

TEST (OggDecoding, AChainReadsAsLongAsItsStreamsKeepTheFirstOnesFormat)
{
    ScratchFolder scratch;
    const auto stereo = oggStream (2, 0.2), alsoStereo = oggStream (2, 0.3), mono = oggStream (1, 0.3);

    // A stereo stream followed by a mono one: only the stereo part is sound. (The framework's
    // reader copied two channels out of the mono stream, one of them from past its end.)
    for (const auto& [name, second, frames] : { std::tuple<const char*, const juce::MemoryBlock*, juce::int64> { "then mono", &mono, 8820 },
                                                std::tuple<const char*, const juce::MemoryBlock*, juce::int64> { "then stereo", &alsoStereo, 8820 + 13230 } })
    {
        juce::MemoryBlock chain (stereo);
        chain.append (second->getData(), second->getSize());
        const auto file = scratch[juce::String (name) + ".ogg"];
        ASSERT_TRUE (file.replaceWithData (chain.getData(), chain.getSize()));

        auto reader = open (file);
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->numChannels, 2u) << name;
        EXPECT_EQ (reader->lengthInSamples, frames) << name;

        // The sine throughout, in order from the first stream, and zeros past the end.
        juce::AudioBuffer<float> sound (2, (int) frames + 5000);
        EXPECT_TRUE (reader->read (sound.getArrayOfWritePointers(), 2, 0, sound.getNumSamples())) << name;
        for (int start = 0; start + 2000 <= frames; start += 2000)
            EXPECT_NEAR (sound.getRMSLevel (0, start, 2000), 0.35f, 0.03f) << name << " at " << start;
        EXPECT_EQ (sound.getMagnitude ((int) frames, 5000), 0.0f) << name;
    }
}

TEST (PcmDecoding, HeadersTheFrameworksReadersTookOnTrustAreReadCleanlyOrNotAtAll)
{
    ScratchFolder scratch;
    std::vector<juce::File> files;

    // AIFF files of 100 frames whose sound chunk comes before the "COMM" chunk that gives its
    // sample size, so that the framework's reader did not bound the length by it: with frames of
    // less than a byte it divided by zero.
    for (int bits : { 4, 12 })
    {
        juce::MemoryOutputStream sound, comm, body;
        sound.writeIntBigEndian (0);
        sound.writeIntBigEndian (0);
        sound.writeRepeatedByte (0x11, 200);
        comm.writeShortBigEndian (1);
        comm.writeIntBigEndian (100);
        comm.writeShortBigEndian ((short) bits);
        const std::uint8_t rate44100[] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
        comm.write (rate44100, sizeof (rate44100));

        body.write ("AIFFSSND", 8);
        body.writeIntBigEndian ((int) sound.getDataSize());
        body << sound.getMemoryBlock();
        body.write ("COMM", 4);
        body.writeIntBigEndian ((int) comm.getDataSize());
        body << comm.getMemoryBlock();

        juce::MemoryOutputStream aiff;
        aiff.write ("FORM", 4);
        aiff.writeIntBigEndian ((int) body.getDataSize());
        aiff << body.getMemoryBlock();

        files.push_back (scratch["bits" + juce::String (bits) + ".aiff"]);
        ASSERT_TRUE (files.back().replaceWithData (aiff.getData(), aiff.getDataSize()));
    }

    // WAV files of 3000 channels, whose 6000-byte frames the framework's reader never returned
    // from, and of 12-bit samples, which it gave as silence.
    for (const auto& [name, channels, bits] : { std::tuple<const char*, int, int> { "wide.wav", 3000, 16 },
                                                std::tuple<const char*, int, int> { "bits12.wav", 2, 12 } })
    {
        const auto bytes = rawWav (44100, channels, bits, 100);
        files.push_back (scratch[name]);
        ASSERT_TRUE (files.back().replaceWithData (bytes.getData(), bytes.getSize()));
    }

    for (const auto& file : files)
    {
        if (auto reader = open (file))
        {
            EXPECT_LE (reader->lengthInSamples, 4000) << file.getFileName();
            readAll (*reader);
        }
    }
}
}
