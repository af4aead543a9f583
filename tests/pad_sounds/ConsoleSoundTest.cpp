// The simulated console's side of pad sounds, driven over the wire: uploads in blocks, commit and
// abort rules, the checksum, the download stream, free memory and persistence.

#include "PadSoundFixtures.h"

#include <utility>

using namespace padtest;

namespace
{
using Console = sim::ConsoleSimulator;

class ConsoleSoundTest : public ConsoleRig
{
protected:
    /** Sends one 2048-byte block and returns the acknowledgement's status byte (-1: none came). */
    int sendBlock (const Bytes& bytes)
    {
        MixdeckDevice::Block block {};
        std::copy (bytes.begin(), bytes.end(), block.begin());
        MixdeckDevice::Frame ack {};

        if (! device.writeBulkReport (block.data()) || ! device.AwaitHidReport4 (ack.data()))
            return -1;

        return ack[0];
    }

    static Bytes pattern (size_t length, int seed = 1)
    {
        Bytes bytes (length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = (std::uint8_t) ((i * 7 + (size_t) seed * 13) % 251);
        return bytes;
    }

    /** Uploads pcm in blocks as the host must; returns the acknowledgement of every block. */
    std::vector<int> upload (int pad, std::uint8_t channels, const Bytes& pcm, const juce::String& name)
    {
        EXPECT_TRUE (device.beginPadUpload ((std::uint8_t) pad, channels, (std::uint32_t) (pcm.size() / (2u * channels)), name));
        std::vector<int> acks;

        for (size_t at = 0; at < pcm.size(); at += 2048)
            acks.push_back (sendBlock (Bytes (pcm.begin() + (long) at, pcm.begin() + (long) std::min (pcm.size(), at + 2048))));

        return acks;
    }
};

TEST_F (ConsoleSoundTest, UploadCommitsOnTheLastBlockAndChecksumIsCrc32)
{
    struct Case
    {
        const char* name;
        std::uint8_t channels;
        size_t bytes;
        size_t blocks;
    };

    const Case cases[] = {
        { "mono, last block partly used", 1, 96000, 47 },
        { "stereo, whole blocks", 2, 8192, 4 },
        { "one frame", 1, 2, 1 },
    };

    for (const auto& c : cases)
    {
        const auto pcm = pattern (c.bytes);
        console.setContentChanged (false);
        const auto acks = upload (9, c.channels, pcm, "A long pad name");

        EXPECT_EQ (acks, std::vector<int> (c.blocks, 0)) << c.name;
        const auto pad = console.pad (9);
        EXPECT_EQ (console.padSound (9), pcm) << c.name;
        EXPECT_EQ (pad.soundSize, c.bytes) << c.name;
        EXPECT_EQ (pad.channels, c.channels) << c.name;
        EXPECT_EQ (pad.name, "A long pad n") << c.name;
        EXPECT_TRUE (console.contentChanged()) << c.name;
        EXPECT_EQ (device.getPadCrc (9), Console::crc32 (pcm.data(), pcm.size())) << c.name;
        EXPECT_EQ (device.getPadSize (9), c.bytes) << c.name;
    }

    const std::string check = "123456789";
    EXPECT_EQ (Console::crc32 ((const std::uint8_t*) check.data(), check.size()), 0xCBF43926u);
}

TEST_F (ConsoleSoundTest, BrokenUploadsLeaveThePadEmpty)
{
    // A frame between the blocks, a last block with something after the sound, and an upload that
    // does not fit the free memory.
    console.setPadSound (3, 1, pattern (4000));
    ASSERT_TRUE (device.beginPadUpload (3, 1, 3000, "x"));
    EXPECT_EQ (console.pad (3).soundSize, 0u);   // the old sound is freed at once
    EXPECT_EQ (sendBlock (pattern (2048)), 0);
    EXPECT_EQ (device.getPadSize (3), 0u);
    EXPECT_FALSE (console.isUploading());
    EXPECT_EQ (sendBlock (pattern (2048)), 1);   // no upload any more: refused

    ASSERT_TRUE (device.beginPadUpload (4, 1, 1, "y"));
    auto dirtyTail = pattern (2);
    dirtyTail.resize (2048, 0);
    dirtyTail[100] = 1;
    EXPECT_EQ (sendBlock (dirtyTail), 1);
    EXPECT_EQ (console.pad (4).soundSize, 0u);

    console.setFreeMemory (4095);
    ASSERT_TRUE (device.beginPadUpload (5, 2, 1024, "z"));
    EXPECT_EQ (sendBlock (pattern (2048)), 1);
    EXPECT_EQ (console.pad (5).soundSize, 0u);

    // Channel count 0 and frame count 0 clear the pad, name included.
    console.setPadSound (6, 2, pattern (4096));
    ASSERT_TRUE (device.beginPadUpload (6, 0, 0, ""));
    EXPECT_EQ (console.pad (6), Console::Pad {});
    EXPECT_EQ (device.getPadCrc (6), 0u);
}

TEST_F (ConsoleSoundTest, FreeMemoryIsCapacityMinusSoundsHeld)
{
    EXPECT_EQ (device.getFreeMemory(), Console::defaultCapacity);
    upload (0, 2, pattern (10000), "a");
    EXPECT_EQ (device.getFreeMemory(), Console::defaultCapacity - 10000);
    console.setFreeMemory (777);
    EXPECT_EQ (device.getFreeMemory(), 777u);
    EXPECT_EQ (console.capacity(), 10777u);
    device.beginPadUpload (0, 0, 0, "");
    EXPECT_EQ (device.getFreeMemory(), 10777u);
}

TEST_F (ConsoleSoundTest, DownloadStreamsZeroFilledBlocksUntilCancelled)
{
    const auto pcm = pattern (4097);
    console.setPadSound (12, 1, pcm);

    std::uint32_t length = 0;
    ASSERT_TRUE (device.getPadAudioLength (12, length));
    EXPECT_EQ (length, 4097u);
    ASSERT_TRUE (device.beginPadAudioRead());

    Bytes received;
    MixdeckDevice::Block block;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (device.AwaitHidReport3 (block.data()));
        received.insert (received.end(), block.begin(), block.end());
    }

    EXPECT_TRUE (std::equal (pcm.begin(), pcm.end(), received.begin()));
    EXPECT_TRUE (std::all_of (received.begin() + 4097, received.end(), [] (std::uint8_t b) { return b == 0; }));
    EXPECT_EQ (console.bulkBlocksSent(), 3);
    EXPECT_FALSE (console.isStreaming());

    // A long stream stops at command 23, well before its end.
    console.setPadSound (13, 2, pattern (4 * 1024 * 1024));
    ASSERT_TRUE (device.getPadAudioLength (13, length));
    ASSERT_TRUE (device.beginPadAudioRead());
    ASSERT_TRUE (device.AwaitHidReport3 (block.data()));
    ASSERT_TRUE (device.cancelTransfer());
    EXPECT_FALSE (console.isStreaming());
    EXPECT_LT (console.bulkBlocksSent(), 3 + 2048);
}

TEST_F (ConsoleSoundTest, StreamRefillsTheQueueAsSoonAsTheHostReads)
{
    // A host slower than the stream finds its queue full each time it comes back for more. The
    // stream, held back by the full queue, must go on because the host has read a good part of it,
    // not because the device's periodic wake-up came round: with that wake-up an hour away, only
    // the host's reads can carry these 2048 blocks through.
    const auto pcm = pattern (4 * 1024 * 1024);
    const int total = (int) (pcm.size() / MixdeckDevice::bulkSize);
    console.setPadSound (14, 1, pcm);
    console.setIdleInterval (60 * 60 * 1000);

    std::uint32_t length = 0;
    ASSERT_TRUE (device.getPadAudioLength (14, length));
    ASSERT_TRUE (device.beginPadAudioRead());

    // Waits until the stream stands still: its queue is full, or it has ended.
    auto standStill = [this]
    {
        int last = -1;
        testsupport::waitUntil ([&] { const int now = console.bulkBlocksSent(); return std::exchange (last, now) == now; }, 10000, 10);
        return last;
    };

    ASSERT_LT (standStill(), total / 8) << "the queue holds the stream back";

    MixdeckDevice::Block block;
    int read = 0, sentAtRead = 0;
    bool whole = true;

    while (read < total && whole)
    {
        // The stream goes on after each read, until the queue is full again; the host then reads
        // three quarters of what waits (all of it once the stream has ended).
        whole = testsupport::waitUntil ([&] { const int sent = console.bulkBlocksSent(); return sent > sentAtRead || sent == total; }, 10000, 1);
        sentAtRead = standStill();
        const int toRead = sentAtRead == total ? total - read : (sentAtRead - read) * 3 / 4;

        for (int n = 0; n < toRead && whole; ++n, ++read)
            whole = device.AwaitHidReport3 (block.data())
                    && std::equal (block.begin(), block.end(), pcm.begin() + (std::ptrdiff_t) read * MixdeckDevice::bulkSize);
    }

    EXPECT_TRUE (whole) << read << " of " << total << " blocks read, " << console.bulkBlocksSent() << " sent";
}

TEST_F (ConsoleSoundTest, RoundedSizeFaultChangesOnlyCommand7)
{
    console.setPadSound (1, 1, pattern (3000));
    console.setRoundedPadSize (true);
    std::uint32_t length = 0;
    EXPECT_EQ (device.getPadSize (1), 4096u);
    ASSERT_TRUE (device.getPadAudioLength (1, length));
    EXPECT_EQ (length, 3000u);
}

TEST_F (ConsoleSoundTest, SoundsSurviveSaveAndLoad)
{
    const auto pcm = pattern (5000);
    console.setPadSound (20, 1, pcm);
    console.setFreeMemory (123456);
    console.saveState (scratch.get());

    Console restored (Console::normalProductId, "2");
    restored.loadState (scratch.get());
    EXPECT_EQ (restored.padSound (20), pcm);
    EXPECT_EQ (restored.pad (20), console.pad (20));
    EXPECT_EQ (restored.freeMemory(), 123456u);
}
}
