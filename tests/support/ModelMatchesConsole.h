#pragma once

// The console model compared field by field with a simulated console's own content: what a
// re-read must bring back after any operation, however its replies went.

#include "device/PodcastComms.h"
#include "device/ShowData.h"
#include "device/SoundKey.h"
#include "sim/ConsoleSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport
{
/** Every pad field and bank name of the model against the console's own. */
inline void expectModelMatchesConsole (const ShowData& model, const sim::ConsoleSimulator& console)
{
    for (int i = 0; i < 64; ++i)
    {
        const auto pad = model.getPad (i);
        const auto expected = console.pad (i);
        EXPECT_EQ (pad.colour, 0xff000000u | (juce::uint32) (expected.red << 16 | expected.green << 8 | expected.blue)) << i;
        EXPECT_EQ (pad.playStyle, expected.style) << i;
        EXPECT_EQ (pad.name, juce::String (expected.name)) << i;
        EXPECT_EQ (pad.jingleSize, (int) expected.soundSize) << i;
        EXPECT_EQ (pad.crc, makeSoundKey (expected.checksum, expected.soundSize)) << i;
        EXPECT_EQ (pad.normalise, expected.normalise) << i;
    }

    for (int bank = 0; bank < 8; ++bank)
        EXPECT_EQ (model.getBankName (bank), juce::String (console.bankName (bank))) << bank;
}

/** The re-read that the poll resumed after an operation makes: afterwards the model is the
    console's, and the poll sent no write (data blocks aside). */
inline void pollAndExpectModelInStep (PodcastComms& comms, sim::ConsoleSimulator& console)
{
    ASSERT_TRUE (comms.waitUntilIdle());
    console.clearCommandLog();
    comms.requestRefresh();
    comms.pollDevice();
    ASSERT_TRUE (comms.waitUntilIdle());

    expectModelMatchesConsole (comms.getShowData(), console);
    const auto log = console.commandLog();
    EXPECT_TRUE (std::none_of (log.begin(), log.end(), [] (const auto& e) { return ! e.isDataBlock && e.mode() == 0; }));
}
}
