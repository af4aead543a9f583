// Sending audio files to a pad of the simulated console: conversion, blocks, the memory check,
// the results and cancel.

#include "PadSoundFixtures.h"

#include "device/SoundKey.h"
#include "files/PadSoundConverter.h"
#include "files/PadSoundUpload.h"
#include "files/TransferJingleToHVXThread.h"
#include "support/HandMadeAudio.h"

#include <string_view>
#include <thread>

using namespace padtest;
using namespace AudioUtils;

namespace
{
class PadUploadTest : public ConsoleRig
{
protected:
    /** Runs the upload on a worker thread; onProgress may ask that thread to stop. */
    int send (const juce::File& file, int pad, const std::function<void (juce::Thread&, float)>& onProgress = {},
              juce::String* refusal = nullptr)
    {
        int result = -1;
        Worker worker ([&] (juce::Thread& thread)
        {
            result = sendAudioFileToPad (device, model, file.getFullPathName(), thread, pad,
                                         TransferJingleToHVXThread::padNameForFile (file.getFullPathName()),
                                         [&] (float percent)
                                         {
                                             progress.push_back (percent);
                                             if (onProgress)
                                                 onProgress (thread, percent);
                                         },
                                         refusal);
        });
        EXPECT_TRUE (worker.runToEnd());
        return result;
    }

    bool commandSent (int id) const
    {
        const auto ids = commandIds();
        return std::find (ids.begin(), ids.end(), id) != ids.end();
    }

    std::vector<float> progress;
};

TEST_F (PadUploadTest, FilesBecome48kHz16BitBlocks)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        juce::int64 frames;
        int sentChannels;
        std::uint32_t sentFrames;
        int blocks;
    };

    const Case cases[] = {
        { "48 kHz mono second", 48000, 1, 48000, 1, 48000, 47 },
        { "44.1 kHz stereo second", 44100, 2, 44100, 2, 48000, 94 },
        { "96 kHz, one frame over a second", 96000, 1, 96001, 1, 48000, 47 },
        { "three channels send their first two", 48000, 3, 1000, 2, 1000, 2 },
        { "empty file", 48000, 2, 0, 2, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto file = scratch[juce::String (c.name) + ".wav"];
        writeWav (file, c.rate, c.channels, c.frames, sine (440, c.rate));
        console.clearCommandLog();
        progress.clear();

        ASSERT_EQ (send (file, 21), uploadSent) << c.name;

        const auto log = console.commandLog();
        const auto start = std::find_if (log.begin(), log.end(), [] (auto& e) { return ! e.isDataBlock && e.command() == 3; });
        ASSERT_NE (start, log.end()) << c.name;
        EXPECT_EQ (start->argument (0), 21) << c.name;
        EXPECT_EQ (start->argument (1), c.sentChannels) << c.name;
        const auto& data = (start + 1)->bytes;
        EXPECT_EQ (u32At (Bytes (data.begin(), data.end()), 0), c.sentFrames) << c.name;
        EXPECT_EQ (console.bulkBlocksReceived(), c.blocks) << c.name;
        EXPECT_EQ (commandIds(), (std::vector<int> { 8, 7, 3, 14, 7 })) << c.name;

        const auto pad = console.pad (21);
        EXPECT_EQ (pad.soundSize, 2u * (std::uint32_t) c.sentChannels * c.sentFrames) << c.name;
        EXPECT_EQ (pad.name, juce::String (c.name).substring (0, 12).toStdString()) << c.name;
        EXPECT_EQ (model.getPad (21).crc, makeSoundKey (pad.checksum, pad.soundSize)) << c.name;

        if (c.blocks > 0)
        {
            EXPECT_EQ ((int) progress.size(), c.blocks) << c.name;
            EXPECT_FLOAT_EQ (progress.back(), 100.0f) << c.name;
        }
    }
}

TEST_F (PadUploadTest, A48kHzMonoSecondArrivesByteForByte)
{
    const auto file = scratch["tone.wav"];
    writeWav (file, 48000, 1, 48000, sine (1000, 48000, 0.8f));

    ASSERT_EQ (send (file, 0), uploadSent);

    // The last of the 47 blocks carries 1792 bytes of sound and zeros after them.
    const auto source = wavData (file);
    ASSERT_EQ (source.size(), 96000u);
    EXPECT_EQ (console.padSound (0), source);
    EXPECT_EQ (96000 - 46 * 2048, 1792);

    Bytes lastBlock;
    for (const auto& entry : console.log())
        if (entry.fromHost && entry.bytes[0] == 3)
            lastBlock.assign (entry.bytes.begin() + 1, entry.bytes.end());
    ASSERT_EQ (lastBlock.size(), 2048u);
    EXPECT_TRUE (std::equal (source.end() - 1792, source.end(), lastBlock.begin()));
    EXPECT_TRUE (std::all_of (lastBlock.begin() + 1792, lastBlock.end(), [] (std::uint8_t b) { return b == 0; }));

    EXPECT_EQ (model.getPad (0).crc, makeSoundKey (sim::ConsoleSimulator::crc32 (source.data(), source.size()), 96000));
}

TEST (PadSampleConversion, RoundsTiesToEvenAndClamps)
{
    const std::pair<float, int> cases[] = {
        { 1.0f, 32767 }, { -1.0f, -32768 }, { 0.5f, 16384 }, { 2.0f, 32767 }, { -3.0f, -32768 },
        { 0.5f / 32768, 0 }, { 1.5f / 32768, 2 }, { 2.5f / 32768, 2 }, { -0.5f / 32768, 0 }, { -1.5f / 32768, -2 },
        { 32766.5f / 32768, 32766 }, { std::numeric_limits<float>::infinity(), 32767 },
        { -std::numeric_limits<float>::infinity(), -32768 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (auto [x, expected] : cases)
        EXPECT_EQ (PadSoundConverter::toPadSample (x), expected) << x;

    // A whole block (eight samples at a time where the processor allows) gives the same samples.
    juce::AudioBuffer<float> many (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        many.setSample (0, i, cases[(size_t) i % std::size (cases)].first);
        many.setSample (1, i, cases[(size_t) (i + 5) % std::size (cases)].first * (i % 3 == 0 ? -1.0f : 1.0f));
    }
    std::array<std::uint8_t, 2048> manyBlock;
    PadSoundConverter::fillBlock (many, 512, manyBlock.data());
    for (int i = 0; i < 1024; ++i)
    {
        const auto sample = (std::int16_t) (manyBlock[(size_t) (2 * i)] | (manyBlock[(size_t) (2 * i + 1)] << 8));
        ASSERT_EQ (sample, PadSoundConverter::toPadSample (many.getSample (i % 2, i / 2))) << i;
    }

    // Interleaved little-endian in the block, zeros after the frames.
    juce::AudioBuffer<float> buffer (2, 2);
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (1, 0, -1.0f);
    buffer.setSample (0, 1, 1.0f);
    buffer.setSample (1, 1, 0.0f);
    std::array<std::uint8_t, 2048> block;
    block.fill (0xAA);
    PadSoundConverter::fillBlock (buffer, 2, block.data());
    EXPECT_EQ (Bytes (block.begin(), block.begin() + 8), (Bytes { 0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00 }));
    EXPECT_TRUE (std::all_of (block.begin() + 8, block.end(), [] (std::uint8_t b) { return b == 0; }));
}

TEST_F (PadUploadTest, MemoryExactlyEnoughSucceedsOneByteShortSendsNothing)
{
    // 1000 stereo frames: 4000 bytes; the pad's present 1000-byte sound counts as free.
    const auto file = scratch["short.wav"];
    writeWav (file, 48000, 2, 1000, sine (300, 48000));

    for (const auto& [free, expected] : { std::pair<std::uint32_t, int> { 2999, uploadNotEnoughMemory },
                                         std::pair<std::uint32_t, int> { 3000, uploadSent } })
    {
        console.setPadSound (30, 1, Bytes (1000, 7));
        console.setFreeMemory (free);
        console.clearCommandLog();

        EXPECT_EQ (send (file, 30), expected) << free;
        EXPECT_EQ (commandSent (3), expected == uploadSent) << free;
        EXPECT_EQ (console.pad (30).soundSize, expected == uploadSent ? 4000u : 1000u) << free;
    }
}

TEST_F (PadUploadTest, UnreadableFilesAreCorruptAfterAskingMemoryAndSize)
{
    const auto garbage = scratch["garbage.wav"];
    garbage.replaceWithText ("this is not audio at all, just text that is long enough to look like a file");
    const auto unknown = scratch["notes.txt"];
    unknown.replaceWithText ("hello");

    const auto rateless = scratch["rateless.wav"];
    writeWav (rateless, 48000, 1, 100, sine (100, 48000));
    {
        auto bytes = readBytes (rateless);
        const std::string_view tag = "fmt ";
        const auto fmt = std::search (bytes.begin(), bytes.end(), tag.begin(), tag.end());
        ASSERT_NE (fmt, bytes.end());
        std::fill (fmt + 12, fmt + 16, 0);   // sample rate 0
        rateless.replaceWithData (bytes.data(), bytes.size());
    }

    for (const auto& file : { garbage, unknown, rateless })
    {
        console.clearCommandLog();
        EXPECT_EQ (send (file, 2), uploadCorruptFile) << file.getFileName();
        EXPECT_EQ (commandIds(), (std::vector<int> { 8, 7 })) << file.getFileName();
    }
}

TEST_F (PadUploadTest, SoundsThatCannotBeConvertedAreRefusedBeforeAnySoundIsSent)
{
    struct Case
    {
        const char* name;
        std::uint32_t rate;
        int channels, bits;
        std::uint32_t frames;
        int result;
        const char* refusal;
    };

    const Case cases[] = {
        // Frames of 6000 bytes, which the framework's reader never returned from: the reader
        // takes at most 1024 channels, so the file is unreadable, found so before command 3.
        { "3000 channels", 48000, 3000, 16, 4, uploadCorruptFile, "" },
        { "1024 channels", 48000, 1024, 8, 4, uploadSent, "" },
        // The resampler would take hundreds of megabytes and seconds for each block: refused
        // before the console is asked anything.
        { "2.1 GHz", 2100000000, 1, 16, 100, uploadRefusedSound, "has a sample rate of 2100000000 Hz, more than the 768000 Hz that can be converted" },
        { "768001 Hz", 768001, 2, 16, 100, uploadRefusedSound, "has a sample rate of 768001 Hz, more than the 768000 Hz that can be converted" },
        { "768000 Hz", 768000, 2, 16, 100, uploadSent, "" },
        // Each frame becomes 48000 / rate frames on the pad: far below any audio, a small file
        // would fill hundreds of megabytes.
        { "999 Hz", 999, 2, 16, 100, uploadRefusedSound, "has a sample rate of 999 Hz, less than the 1000 Hz that can be converted" },
        { "1 Hz", 1, 1, 16, 4800, uploadRefusedSound, "has a sample rate of 1 Hz, less than the 1000 Hz that can be converted" },
        { "1000 Hz", 1000, 2, 16, 10, uploadSent, "" },
    };

    for (const auto& c : cases)
    {
        const auto file = scratch[juce::String (c.name) + ".wav"];
        const auto bytes = rawWav (c.rate, c.channels, c.bits, c.frames);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        console.clearCommandLog();
        juce::String refusal;

        EXPECT_EQ (send (file, 3, {}, &refusal), c.result) << c.name;
        EXPECT_EQ (refusal, c.refusal) << c.name;

        if (c.result == uploadSent)
            EXPECT_EQ (console.pad (3).soundSize, 4 * (std::uint32_t) (c.frames * 48000.0 / c.rate)) << c.name;
        else
            EXPECT_EQ (commandIds(), (c.result == uploadCorruptFile ? std::vector<int> { 8, 7 } : std::vector<int>())) << c.name;

        EXPECT_EQ (console.bulkBlocksReceived(), c.result == uploadSent ? 1 : 0) << c.name;
    }
}

TEST_F (PadUploadTest, AnAiffBelowOneHertzIsRefusedBeforeAnySoundIsSent)
{
    // 4800 frames of 16-bit mono at 0.5 Hz (read as 1 Hz): 230 million frames on the pad.
    const std::uint8_t halfHertz[] = { 0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0 };
    juce::MemoryBlock samples;
    samples.setSize (9600);
    samples.fillWith (0x10);
    const auto aiff = monoAiff (halfHertz, 4800, samples);

    const auto file = scratch["slow.aiff"];
    ASSERT_TRUE (file.replaceWithData (aiff.getData(), aiff.getSize()));
    juce::String refusal;

    EXPECT_EQ (send (file, 5, {}, &refusal), uploadRefusedSound);
    EXPECT_EQ (refusal, "has a sample rate of 1 Hz, less than the 1000 Hz that can be converted");
    EXPECT_TRUE (commandIds().empty());
    EXPECT_EQ (console.bulkBlocksReceived(), 0);
}

namespace
{
/** Claims ten seconds of sound at the given rate; its reads fail from frame 3000 on. */
struct FailingReader : public juce::AudioFormatReader
{
    explicit FailingReader (double rate) : juce::AudioFormatReader (nullptr, "Failing")
    {
        sampleRate = rate;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = (juce::int64) rate * 10;
    }

    bool readSamples (int* const* dest, int, int offset, juce::int64 start, int n) override
    {
        juce::FloatVectorOperations::fill (reinterpret_cast<float*> (dest[0]) + offset, 0.25f, n);
        return start + n <= 3000;
    }
};
}

TEST (PadSoundConversion, EndsAtAReadThatFails)
{
    // Read as it is at 48 kHz (1024 frames a block), and through the resampler at 44.1 kHz (about
    // 941 source frames a block): either way the conversion gives the blocks before the failing
    // read and then ends, rather than go on with made-up frames to the length claimed.
    for (const auto& [rate, blocks] : { std::pair<double, int> { 48000, 2 }, std::pair<double, int> { 44100, 3 } })
    {
        FailingReader reader (rate);
        PadSoundConverter converter (reader);
        ASSERT_EQ (converter.getNumFrames(), 480000) << rate;

        int converted = 0;
        while (converter.readNextFrames() > 0)
            ++converted;

        EXPECT_EQ (converted, blocks) << rate;
        EXPECT_TRUE (converter.hasFailed()) << rate;
        EXPECT_EQ (converter.getFramesLeft(), 0) << rate;
    }
}

TEST (PadSoundConversion, AHugeFrameCountIsTooBigNotNegative)
{
    // 100 million frames at 1000 Hz become 4.8 billion at 48 kHz, past what 32 bits hold.
    FailingReader reader (1000);
    reader.lengthInSamples = 100000000;
    PadSoundConverter converter (reader);

    ASSERT_TRUE (converter.isValid());
    EXPECT_EQ (converter.getNumFrames(), 4800000000LL);
    EXPECT_EQ (converter.getNumBytes(), 9600000000LL);
}

TEST_F (PadUploadTest, CancelAfterBlockKStopsThere)
{
    const auto file = scratch["long.wav"];
    writeWav (file, 48000, 2, 48000 * 2, sine (200, 48000));
    model.setPadCrc (7, "old");

    const int k = 5;
    EXPECT_EQ (send (file, 7, [&] (juce::Thread& thread, float) { if ((int) progress.size() == k) thread.signalThreadShouldExit(); }),
               uploadCancelled);

    EXPECT_EQ (console.bulkBlocksReceived(), k);
    EXPECT_EQ (model.getPad (7).crc, "old");
    EXPECT_EQ (device.getPadSize (7), 0u);   // the next command ended the console's upload
}

TEST_F (PadUploadTest, CancelWhileAnotherExchangeHoldsTheLockReturnsAtOnce)
{
    const auto file = scratch["a.wav"];
    writeWav (file, 48000, 1, 4800, sine (200, 48000));

    // A job's exchange that hangs on to the device lock.
    std::atomic<bool> locked { false }, release { false }, lettingGo { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (device.getLock());
        locked = true;
        testsupport::waitUntil ([&] { return release.load(); }, 20000, 1);
        lettingGo = true;
    });
    ASSERT_TRUE (testsupport::waitUntil ([&] { return locked.load(); }, 10000, 1));

    int result = -1;
    Worker worker ([&] (juce::Thread& thread)
    {
        result = sendAudioFileToPad (device, model, file.getFullPathName(), thread, 0, "a", {});
    });
    worker.startThread();
    juce::Thread::sleep (50);

    // The upload gives up while the other exchange still holds the lock (for up to 20 s).
    worker.signalThreadShouldExit();
    EXPECT_TRUE (worker.waitForThreadToExit (10000));
    EXPECT_FALSE (lettingGo);
    EXPECT_EQ (result, uploadCancelled);

    release = true;
    holder.join();
}

TEST_F (PadUploadTest, ConsoleFaultsAreFailuresNotSuccess)
{
    const auto file = scratch["f.wav"];
    writeWav (file, 48000, 1, 20000, sine (200, 48000));

    // Refused at block 3: the console keeps nothing, so the upload failed.
    console.refuseUploadBlock (3);
    EXPECT_EQ (send (file, 8), uploadFailed);
    EXPECT_EQ (console.pad (8).soundSize, 0u);

    // A size rounded up by the console is still a good upload, and the key takes the console's size.
    console.setRoundedPadSize (true);
    EXPECT_EQ (send (file, 8), uploadSent);
    EXPECT_EQ (model.getPad (8).crc, makeSoundKey (console.pad (8).checksum, 40960));
    console.setRoundedPadSize (false);

    // Unplugged at block 4: the next block cannot be written.
    console.clearCommandLog();
    console.unplugAtUploadBlock (4);
    EXPECT_EQ (send (file, 8), uploadFailed);
    EXPECT_EQ (console.bulkBlocksReceived(), 5);
}

TEST_F (PadUploadTest, AConsoleUnpluggedAfterALostAcknowledgementIsGoneNotSilent)
{
    const auto file = scratch["h.wav"];
    writeWav (file, 48000, 1, 20000, sine (200, 48000));

    // The acknowledgement of block 2 runs out its wait; the console then goes at block 3, whose
    // acknowledgement is the second missed in a row.
    console.dropUploadAcknowledgement (2);
    console.unplugAtUploadBlock (3);

    EXPECT_EQ (send (file, 8), uploadFailed);
    EXPECT_EQ (console.bulkBlocksReceived(), 4);
}

TEST_F (PadUploadTest, ClosedDeviceIsAFailure)
{
    const auto file = scratch["b.wav"];
    writeWav (file, 48000, 1, 100, sine (200, 48000));
    device.disconnect();

    EXPECT_EQ (send (file, 0), uploadFailed);
    EXPECT_TRUE (console.commandLog().empty());
}

TEST_F (PadUploadTest, AMemoryQueryWithoutAnswerFailsTheTransferInsteadOfFindingTheConsoleFull)
{
    const auto file = scratch["c.wav"];
    writeWav (file, 48000, 1, 100, sine (200, 48000));

    // Unplugged and plugged in again between two probes of the connection thread: the device
    // object still holds its old connection, which answers nothing.
    console.unplug();
    ASSERT_TRUE (console.plug());

    EXPECT_EQ (send (file, 4), uploadFailed);
    EXPECT_TRUE (console.commandLog().empty());
}

TEST_F (PadUploadTest, ALostAcknowledgementCostsOneTimeOutNotTheUpload)
{
    const auto file = scratch["g.wav"];
    writeWav (file, 48000, 1, 10000, sine (200, 48000));
    console.dropUploadAcknowledgement (2);

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (send (file, 11), uploadSent);
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 4900u);
    EXPECT_EQ (console.padSound (11), wavData (file));
}

TEST_F (PadUploadTest, ThePadNameIsAtMost12BytesCutBetweenCharacters)
{
    struct Case
    {
        const char* fileName;   // UTF-8
        const char* padName;
    };

    const Case cases[] = {
        { "Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e.wav", "Caf\xc3\xa9 cr\xc3\xa8me" },     // 12 bytes exactly
        { "abcdefghijk\xc3\xa9.wav", "abcdefghijk" },                                           // the 13th byte would split
        { "Jingle.v2.wav", "Jingle.v2" },
    };

    for (const auto& c : cases)
    {
        const auto file = scratch[juce::CharPointer_UTF8 (c.fileName)];
        writeWav (file, 48000, 1, 10, sine (200, 48000));
        ASSERT_EQ (send (file, 12), uploadSent) << c.padName;
        EXPECT_EQ (console.pad (12).name, std::string (c.padName));
    }
}
}
