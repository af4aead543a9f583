// Reading a pad's sound back into a WAV file, and normalising it.

#include "PadSoundFixtures.h"

#include "files/PadSoundDownload.h"

using namespace padtest;
using namespace AudioUtils;

namespace
{
Bytes pattern (size_t length)
{
    // Each byte is 1 + (i * 5) % 253, so every value lies in 1..253 and none is zero (i = 0 gives
    // 1, i = 51 gives 3); a zero at the end of the file can then only be the WAV pad byte.
    Bytes bytes (length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (std::uint8_t) (1 + (i * 5) % 253);
    return bytes;
}

class PadDownloadTest : public ConsoleRig
{
protected:
    // Runs readPadAudioToWav on a Worker and passes that thread to onProgress, so a callback can
    // ask the routine to stop from inside its own progress report. The result stays false if the
    // routine never returns before runToEnd's time-out.
    bool download (const juce::File& target, int pad, const std::function<void (juce::Thread&, float)>& onProgress = {})
    {
        bool result = false;
        Worker worker ([&] (juce::Thread& thread)
        {
            result = readPadAudioToWav (device, target, thread, pad, [&] (float p) { if (onProgress) onProgress (thread, p); });
        });
        EXPECT_TRUE (worker.runToEnd());
        return result;
    }

    // Returns -1, which is not one of the routine's results, if normaliseWavFile never sets the
    // result before the worker's time-out.
    int normalise (const juce::File& wav, const std::function<void (juce::Thread&, float)>& onProgress = {})
    {
        int result = -1;
        Worker worker ([&] (juce::Thread& thread)
        {
            result = normaliseWavFile (wav, thread, [&] (float p) { if (onProgress) onProgress (thread, p); });
        });
        EXPECT_TRUE (worker.runToEnd());
        return result;
    }
};

TEST_F (PadDownloadTest, OddLengthGivesPaddedWavWithExactDataSize)
{
    struct Case
    {
        std::uint8_t channels;
        size_t length;
        std::uint32_t byteRate;
        std::uint16_t blockAlign;
    };

    // Byte rate is 48000 × channels × 2 and block align is channels × 2: mono gives 96000 and 2,
    // stereo gives 192000 and 4.
    for (const auto& c : { Case { 1, 4097, 96000, 2 }, Case { 2, 8192, 192000, 4 } })
    {
        const auto pcm = pattern (c.length);
        console.setPadSound (17, c.channels, pcm);
        // Cleared on each pass, so the second case's commandIds holds only its own download's
        // commands.
        console.clearCommandLog();
        const auto target = scratch["pad.wav"];

        ASSERT_TRUE (download (target, 17)) << c.length;

        const auto bytes = readBytes (target);
        // A RIFF chunk ends on an even byte, so 4097 bytes of sound take 4098 in the file (4142 in
        // all). The data size field at offset 40 still holds 4097.
        const auto padded = c.length + (c.length & 1);
        ASSERT_EQ (bytes.size(), 44 + padded);
        EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ (u32At (bytes, 4), bytes.size() - 8);
        EXPECT_EQ (std::string (bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        EXPECT_EQ (u32At (bytes, 16), 16u);
        EXPECT_EQ (u16At (bytes, 20), 1);
        EXPECT_EQ (u16At (bytes, 22), c.channels);
        EXPECT_EQ (u32At (bytes, 24), 48000u);
        EXPECT_EQ (u32At (bytes, 28), c.byteRate);
        EXPECT_EQ (u16At (bytes, 32), c.blockAlign);
        EXPECT_EQ (u16At (bytes, 34), 16);
        EXPECT_EQ (std::string (bytes.begin() + 36, bytes.begin() + 40), "data");
        EXPECT_EQ (u32At (bytes, 40), c.length);
        EXPECT_TRUE (std::equal (pcm.begin(), pcm.end(), bytes.begin() + 44));
        // For an odd length the last byte is the zero pad byte, which pattern never produces; for
        // an even length it is the sound's own last byte.
        EXPECT_EQ (bytes.back(), (c.length & 1) ? 0 : pcm.back());
        EXPECT_EQ (commandIds(), (std::vector<int> { 16, 9, 15 }));
    }

    EXPECT_EQ (44 + 4097 + 1, 4142);
}

TEST_F (PadDownloadTest, LengthComesFromCommand9EvenWhenCommand7RoundsUp)
{
    console.setPadSound (2, 1, pattern (3000));
    // With rounded sizes the console reports a larger size elsewhere. The file must still hold
    // exactly 3000 bytes of data after its 44-byte header.
    console.setRoundedPadSize (true);
    const auto target = scratch["r.wav"];
    ASSERT_TRUE (download (target, 2));
    EXPECT_EQ (readBytes (target).size(), 44u + 3000u);
}

TEST_F (PadDownloadTest, NothingToReadFails)
{
    // No sound; and a console that is gone.
    const auto target = scratch["none.wav"];
    EXPECT_FALSE (download (target, 40));
    // An empty pad ends the download after its first command, before any sound is asked for.
    EXPECT_EQ (commandIds(), (std::vector<int> { 16 }));

    console.setPadSound (41, 1, pattern (100));
    device.disconnect();
    EXPECT_FALSE (download (target, 41));
}

TEST_F (PadDownloadTest, LostBlockAndCancelFail)
{
    // 40 blocks of 2048 bytes; dropping block 39 leaves the reader waiting for a final block that
    // never arrives.
    const auto pcm = pattern (40 * 2048);
    console.setPadSound (3, 2, pcm);

    // A lost block means the last one never comes (within the reply time-out).
    console.dropStreamBlock (39);
    EXPECT_FALSE (download (scratch["lost.wav"], 3));

    // Cancel after 4 blocks returns at once.
    int blocks = 0;
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (download (scratch["cancel.wav"], 3, [&] (juce::Thread& t, float) { if (++blocks == 4) t.signalThreadShouldExit(); }));
    EXPECT_EQ (blocks, 4);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2500u) << "well short of the 5000 ms block wait";
}

TEST_F (PadDownloadTest, StalledStreamFailsAfterTheTimeOut)
{
    console.setPadSound (4, 1, pattern (10 * 2048));
    console.stallStreamAfter (6);
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (download (scratch["stall.wav"], 4));
    // At least the block wait, less 100 ms for the millisecond counter's coarseness.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 4900u);
}

TEST_F (PadDownloadTest, StalledStreamWakesOnCancel)
{
    console.setPadSound (4, 1, pattern (10 * 2048));
    console.stallStreamAfter (6);

    // Atomic because the worker increments it while the test thread polls it.
    std::atomic<int> blocks { 0 };
    bool result = true;
    Worker worker ([&] (juce::Thread& thread)
    {
        result = readPadAudioToWav (device, scratch["stall.wav"], thread, 4, [&] (float) { ++blocks; });
    });
    // Started without waiting, so this thread can watch for the sixth block and then cancel while
    // the stream is stalled.
    worker.startThread();
    ASSERT_TRUE (testsupport::waitUntil ([&] { return blocks.load() == 6; }, 10000, 1));
    // Gives the worker time to settle into its wait for the seventh block, so the cancel must wake
    // it from that wait.
    juce::Thread::sleep (200);

    const auto asked = juce::Time::getMillisecondCounter();
    worker.signalThreadShouldExit();
    ASSERT_TRUE (worker.waitForThreadToExit (10000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 2500u) << "well short of the 5000 ms block wait";
    EXPECT_FALSE (result);
}

TEST_F (PadDownloadTest, AFullDiskIsAFailure)
{
    // Writes to /dev/full fail as though the disk were full; where it does not exist the test
    // cannot run.
    if (! juce::File ("/dev/full").exists())
        GTEST_SKIP() << "no /dev/full";

    console.setPadSound (5, 1, pattern (20000));
    EXPECT_FALSE (download (juce::File ("/dev/full"), 5));
}

TEST_F (PadDownloadTest, NormalisingScalesThePeakTo099AndKeepsTheFormat)
{
    const auto wav = scratch["half.wav"];
    writeWav (wav, 48000, 2, 30000, sine (500, 48000, 0.5f));

    ASSERT_EQ (normalise (wav), normaliseDone);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->lengthInSamples, 30000);

    juce::Range<float> levels[2];
    reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
    const auto peak = juce::jmax (-levels[0].getStart(), levels[0].getEnd(), -levels[1].getStart(), levels[1].getEnd());
    // Allows two steps of a 16-bit sample around 0.99.
    EXPECT_NEAR (peak, 0.99f, 2.0f / 32768);

    // Nothing is left beside it.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PadDownloadTest, SilenceCorruptFilesAndCancelLeaveTheFileAsItWas)
{
    const auto silent = scratch["silent.wav"];
    writeWav (silent, 48000, 1, 5000, [] (int, juce::int64) { return 0.0f; });
    const auto corrupt = scratch["corrupt.wav"];
    corrupt.replaceWithText ("not a wav");
    const auto loud = scratch["loud.wav"];
    writeWav (loud, 48000, 1, 48000, sine (500, 48000, 0.25f));

    const auto before = std::vector<Bytes> { readBytes (silent), readBytes (corrupt), readBytes (loud) };

    EXPECT_EQ (normalise (silent), normaliseDone);
    EXPECT_EQ (normalise (corrupt), normaliseFailed);
    // Progress past 20 asks the worker to stop, so the routine is cut off partway through the loud
    // file.
    EXPECT_EQ (normalise (loud, [] (juce::Thread& t, float p) { if (p > 20) t.signalThreadShouldExit(); }), normaliseCancelled);

    // All three files are byte for byte as they were, including the silent one that normalised as
    // done.
    EXPECT_EQ ((std::vector<Bytes> { readBytes (silent), readBytes (corrupt), readBytes (loud) }), before);
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles), 3);
}
}
