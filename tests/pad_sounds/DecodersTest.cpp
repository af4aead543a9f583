// Files from anywhere, read through the audio format manager: MP3 through libmpg123 (lengths at
// every rate, the factory sounds, a file the framework's decoder wrote past its buffers on), FLAC
// through libFLAC, chained Ogg-Vorbis streams, and WAV and AIFF sample sizes that the framework's
// readers cannot copy.

#include "PadSoundFixtures.h"

#include "files/FactorySounds.h"
#include "files/PadSoundUpload.h"
#include "files/VantAudioFormatManager.h"
#include "support/HandMadeAudio.h"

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

TEST_F (DecodedSounds, AnMp3ThatOverranTheFrameworksDecoderIsFoundCorrupt)
{
    // 266 bytes on which the framework's decoder indexed one past a 576-float array: libmpg123
    // finds no sound in them, so the upload ends as a corrupt file once the console was asked for
    // its memory, and sends nothing.
    const auto file = mp3Fixture ("intensity-stereo-576.mp3");
    EXPECT_EQ (open (file), nullptr);

    EXPECT_EQ (upload (file), uploadCorruptFile);
    EXPECT_EQ (commandIds(), (std::vector<int> { 8, 7 }));
    EXPECT_EQ (console.bulkBlocksReceived(), 0);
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

TEST_F (DecodedSounds, FlacSamplesComeBackExactlyAndTheLengthIsWhatDecodesWhateverTheHeaderClaims)
{
    // The header's count as written, missing, ten times the real one, the largest 36 bits hold,
    // and half: the sound is the 10000 frames the file holds, with nothing made up after them.
    constexpr std::uint64_t asWritten = ~(std::uint64_t) 0, realFrames = 10000;

    for (const auto& [channels, bits, claimed] : { std::tuple<int, int, std::uint64_t> { 1, 16, asWritten },
                                                   std::tuple<int, int, std::uint64_t> { 2, 24, asWritten },
                                                   std::tuple<int, int, std::uint64_t> { 1, 16, 0 },
                                                   std::tuple<int, int, std::uint64_t> { 2, 16, 10 * realFrames },
                                                   std::tuple<int, int, std::uint64_t> { 1, 24, ((std::uint64_t) 1 << 36) - 1 },
                                                   std::tuple<int, int, std::uint64_t> { 1, 16, realFrames / 2 } })
    {
        const auto what = juce::String (channels) + " x " + juce::String (bits) + " bits, claiming " + juce::String ((juce::int64) claimed);

        // Negative samples throughout, the extremes of the bit depth among them.
        const auto top = (1 << (bits - 1)) - 1;
        std::vector<int> samples;
        for (int i = 0; i < (int) realFrames; ++i)
            samples.push_back (i % 7 == 0 ? -top - 1 : i % 11 == 0 ? top : (i * 7919) % (2 * top) - top);

        const auto file = scratch["f.flac"];
        writeFlac (file, channels, bits, samples);

        if (claimed != asWritten)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes) && claimFlacLength (bytes, claimed)
                         && file.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        // Counting the frames gives up on a thread asked to stop (an upload being cancelled).
        std::unique_ptr<juce::AudioFormatReader> opened;
        Worker stopping ([&] (juce::Thread& thread) { thread.signalThreadShouldExit(); opened = open (file); });
        ASSERT_TRUE (stopping.runToEnd());
        EXPECT_EQ (opened, nullptr) << what;

        auto reader = open (file);
        ASSERT_NE (reader, nullptr) << what;
        EXPECT_EQ ((int) reader->numChannels, channels) << what;
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) realFrames) << what;

        const auto sound = readAll (*reader);
        const auto scale = 1.0f / (float) (1 << (bits - 1));

        for (int c = 0; c < channels; ++c)
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ (sound.getSample (c, (int) i), (float) samples[(i + (size_t) c) % samples.size()] * scale) << what << " " << i;

        // 10000 frames at 44.1 kHz are 10884 at 48 kHz.
        EXPECT_EQ (upload (file), uploadSent) << what;
        EXPECT_EQ (console.pad (0).soundSize, 2u * (std::uint32_t) channels * 10884u) << what;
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

TEST (OggDecoding, AChainEndsAtAStreamWhoseHeadersAreBroken)
{
    // The second stream stops inside its headers. (Opened as a seekable file, libvorbisfile
    // walked the whole chain first and leaked on such a stream.)
    ScratchFolder scratch;
    const auto first = oggStream (2, 0.2), second = oggStream (2, 0.3);

    for (const size_t kept : { (size_t) 60, (size_t) 200, second.getSize() / 4 })
    {
        juce::MemoryBlock chain (first);
        chain.append (second.getData(), kept);
        const auto file = scratch["broken" + juce::String ((int) kept) + ".ogg"];
        ASSERT_TRUE (file.replaceWithData (chain.getData(), chain.getSize()));

        auto reader = open (file);
        ASSERT_NE (reader, nullptr) << kept;
        EXPECT_EQ (reader->lengthInSamples, 8820) << kept;

        juce::AudioBuffer<float> sound (2, 8820 + 1000);
        reader->read (sound.getArrayOfWritePointers(), 2, 0, sound.getNumSamples());
        EXPECT_NEAR (sound.getRMSLevel (0, 0, 8820), 0.35f, 0.03f) << kept;
        EXPECT_EQ (sound.getMagnitude (8820, 1000), 0.0f) << kept;
    }
}

TEST (PcmDecoding, HeadersTheFrameworksReadersTookOnTrustAreReadCleanlyOrNotAtAll)
{
    ScratchFolder scratch;

    // AIFF files of 100 frames whose sound chunk comes before the "COMM" chunk that gives its
    // sample size, so that the framework's reader did not bound the length by it: with frames of
    // less than a byte it divided by zero.
    const auto aiff = [] (int bits)
    {
        juce::MemoryOutputStream sound, comm, body, file;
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

        file.write ("FORM", 4);
        file.writeIntBigEndian ((int) body.getDataSize());
        file << body.getMemoryBlock();
        return file.getMemoryBlock();
    };

    // A stereo WAV file of 100 frames of 12-bit samples in 16-bit words (the sample in the top 12
    // bits), which the framework's reader gave as silence: 2047 on the left, -1024 on the right.
    juce::MemoryOutputStream wav12;
    wav12.write ("RIFF", 4);
    wav12.writeInt (36 + 400);
    wav12.write ("WAVEfmt ", 8);
    wav12.writeInt (16);
    wav12.writeShort (1);
    wav12.writeShort (2);
    wav12.writeInt (44100);
    wav12.writeInt (44100 * 4);
    wav12.writeShort (4);
    wav12.writeShort (12);
    wav12.write ("data", 4);
    wav12.writeInt (400);
    for (int i = 0; i < 100; ++i)
    {
        wav12.writeShort ((short) (2047 * 16));
        wav12.writeShort ((short) (-1024 * 16));
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool opens;
        float left, right;   // every frame's samples
    };

    const Case cases[] = {
        { "bits4.aiff", aiff (4), false, 0, 0 },
        // The 16-bit words are read whole.
        { "bits12.aiff", aiff (12), true, (float) 0x1111 / 32768.0f, 0 },
        // Frames of 6000 bytes, which the framework's reader never returned from: more channels
        // than any reader takes.
        { "wide.wav", rawWav (44100, 3000, 16, 100), false, 0, 0 },
        { "bits12.wav", wav12.getMemoryBlock(), true, 2047.0f / 2048.0f, -0.5f },
    };

    for (const auto& c : cases)
    {
        const auto file = scratch[c.name];
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        auto reader = open (file);
        ASSERT_EQ (reader != nullptr, c.opens) << c.name;

        if (reader == nullptr)
            continue;

        ASSERT_EQ (reader->lengthInSamples, 100) << c.name;
        const auto sound = readAll (*reader);

        for (int i = 0; i < 100; ++i)
        {
            ASSERT_EQ (sound.getSample (0, i), c.left) << c.name << " frame " << i;
            if (sound.getNumChannels() > 1)
            {
                ASSERT_EQ (sound.getSample (1, i), c.right) << c.name << " frame " << i;
            }
        }
    }
}
}
