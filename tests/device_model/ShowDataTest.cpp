/*
 * Tests of ShowData on its own, with no console: the defaults of a new model, how pad indices wrap
 * and bank indices are refused, the sound key text, what resetAllPads clears and keeps, copies as
 * independent snapshots, and texts replaced on one thread while another reads them.
 */
#include "device/CurrentBank.h"
#include "device/PadIndex.h"
#include "device/ShowData.h"
#include "device/SoundKey.h"

#include <gtest/gtest.h>

#include <thread>

TEST (ShowData, NewModelHoldsTheDefaults)
{
    const ShowData model;

    for (int i = 0; i < PadIndex::numPads; ++i)
    {
        const auto pad = model.getPad (i);
        EXPECT_EQ (pad.playStyle, PadData::latch);
        EXPECT_EQ (pad.colour, 0xffd3d3d3u);
        EXPECT_TRUE (pad.name.isEmpty());
        EXPECT_EQ (pad.jingleSize, 0);
        EXPECT_TRUE (pad.crc.isEmpty());
        EXPECT_FALSE (pad.normalise);
    }

    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
        EXPECT_EQ (model.getBankName (bank), "Bank " + juce::String (bank + 1));

    EXPECT_EQ (model.getFreeMemory(), 0u);
    EXPECT_EQ (model.getLastBankIndex(), 0);
    // currentBank is a process-wide value, not a ShowData member; it is checked here alongside the
    // new model.
    EXPECT_EQ (currentBank.load(), 0);
}

TEST (ShowData, IndexRulesAndBankBounds)
{
    ShowData model;

    for (int i = 0; i < PadIndex::numPads; ++i)
        model.setPadName (i, "pad " + juce::String (i));

    struct Case { int asked; int expectedPad; };
    // Pad indices past 63 wrap by 64: 64 reads pad 0, 71 reads pad 7 and 137 reads pad 9.
    for (const auto& c : { Case { 64, 0 }, Case { 71, 7 }, Case { 63, 63 }, Case { 128 + 9, 9 } })
        EXPECT_EQ (model.getPad (c.asked).name, "pad " + juce::String (c.expectedPad)) << c.asked;

    // Bank indices outside 0 to 7 are not wrapped: reading gives an empty name and writing changes
    // no bank, as the loop below checks.
    EXPECT_TRUE (model.getBankName (8).isEmpty());
    EXPECT_TRUE (model.getBankName (-1).isEmpty());
    model.setBankName (8, "nowhere");
    model.setBankName (-1, "nowhere");
    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
        EXPECT_EQ (model.getBankName (bank), "Bank " + juce::String (bank + 1));

    struct Step { int from; int to; };
    // next moves to the following pad of the same bank of eight and wraps from its last pad to its
    // first: 15 goes to 8 and 63 to 56.
    for (const auto& s : { Step { 15, 8 }, Step { 0, 1 }, Step { 7, 0 }, Step { 62, 63 }, Step { 63, 56 } })
        EXPECT_EQ (PadIndex::next (s.from), s.to) << s.from;

    // make (bank, pad) is bank * 8 + pad: make (1, 7) is 15 and make (7, 0) is 56.
    EXPECT_EQ (PadIndex::make (1, 7), 15);
    EXPECT_EQ (PadIndex::make (7, 0), 56);
}

TEST (SoundKey, ZerosArePaddedOnTheRight)
{
    // A zero checksum gives an empty key whatever the size; otherwise each number is written in
    // decimal, padded on the right with zeros to eight digits, and longer numbers are kept whole:
    // 123 and 48000 give "12300000_48000000".
    struct Case { juce::uint32 checksum; juce::uint32 size; const char* key; };
    const Case cases[] = {
        { 0, 48000, "" },
        { 0, 0, "" },
        { 123, 48000, "12300000_48000000" },
        { 4000000000u, 48000, "4000000000_48000000" },
        { 12345678, 87654321, "12345678_87654321" },
        { 1, 0, "10000000_00000000" },
        { 99, 4294967295u, "99000000_4294967295" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeSoundKey (c.checksum, c.size), c.key) << c.checksum << " " << c.size;
}

TEST (ShowData, ResetEmptiesPadsAndBankNamesButKeepsCounters)
{
    ShowData model;
    model.setPadPlayStyle (5, PadData::pause);
    model.setPadColour (5, 0xff112233);
    model.setPadName (5, "Intro");
    model.setPadJingleSize (5, 1000);
    model.setPadCrc (5, "12300000_10000000");
    model.setPadNormalise (5, true);
    model.setFreeMemory (777);
    model.setLastBankIndex (3);

    // Unlike a new model, the reset leaves bank names empty rather than "Bank n"; free memory and
    // the last bank index survive it.
    model.resetAllPads();

    const auto pad = model.getPad (5);
    EXPECT_EQ (pad.playStyle, PadData::latch);
    EXPECT_EQ (pad.colour, PadData::defaultColour);
    EXPECT_TRUE (pad.name.isEmpty());
    EXPECT_EQ (pad.jingleSize, 0);
    EXPECT_TRUE (pad.crc.isEmpty());
    EXPECT_FALSE (pad.normalise);

    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
        EXPECT_TRUE (model.getBankName (bank).isEmpty());

    EXPECT_EQ (model.getFreeMemory(), 777u);
    EXPECT_EQ (model.getLastBankIndex(), 3);
}

TEST (ShowData, CopyIsACompleteIndependentSnapshot)
{
    ShowData model;
    model.setPadName (9, "Jingle");
    model.setPadColour (9, 0xff010203);
    model.setBankName (2, "Guests");
    model.setFreeMemory (12345);
    model.setLastBankIndex (6);

    // Changes made to the model after the copy must not reach the snapshot.
    const ShowData snapshot (model);
    model.setPadName (9, "Changed");
    model.setBankName (2, "Changed");
    model.setFreeMemory (1);

    EXPECT_EQ (snapshot.getPad (9).name, "Jingle");
    EXPECT_EQ (snapshot.getPad (9).colour, 0xff010203u);
    EXPECT_EQ (snapshot.getBankName (2), "Guests");
    EXPECT_EQ (snapshot.getFreeMemory(), 12345u);
    EXPECT_EQ (snapshot.getLastBankIndex(), 6);

    ShowData assigned;
    assigned = snapshot;
    EXPECT_EQ (assigned.getPad (9).name, "Jingle");
    EXPECT_EQ (assigned.getBankName (2), "Guests");
}

// A writer thread replaces texts while a reader copies them, as the job thread and the message
// thread do; under the sanitizers a torn or freed text would show up here.
TEST (ShowData, TextsCanBeReplacedWhileAnotherThreadReadsThem)
{
    ShowData model;
    std::atomic<bool> stop { false };

    std::thread writer ([&]
    {
        for (int n = 0; ! stop.load(); ++n)
        {
            // The name's length changes on each pass, and n & 63 and n & 7 cycle through every pad
            // and bank.
            model.setPadName (n & 63, juce::String::repeatedString ("x", n % 16) + juce::String (n));
            model.setBankName (n & 7, "Bank name " + juce::String (n));
            model.setPadCrc (n & 63, makeSoundKey ((juce::uint32) n + 1, 100));
        }
    });

    for (int n = 0; n < 20000; ++n)
    {
        const auto pad = model.getPad (n);
        const auto bankName = model.getBankName (n & 7);
        // Each read must see a whole value: a crc that is empty or a complete key, and a bank name
        // from the defaults or from the writer.
        EXPECT_TRUE (pad.crc.isEmpty() || pad.crc.containsChar ('_'));
        EXPECT_TRUE (bankName.startsWith ("Bank"));

        // Every thousandth pass also copies the whole model while the writer runs.
        if ((n % 1000) == 0)
            (void) ShowData (model);
    }

    stop = true;
    writer.join();
}
