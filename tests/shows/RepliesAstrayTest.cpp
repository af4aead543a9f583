// One reply astray (sent twice, after a stray report, past the reply wait, or never) at a point of
// a show save or load, against a console that answers at once or 5, 15 or 40 ms late: the saved
// show holds the console's content, the loaded console holds the show's, the user is told
// nothing, and nothing reaches the console that the operation does not write. Each case runs
// the operation once without faults first, to find the reply of its point and the writes.

#include "ShowFixtures.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "device_model/MessageLoop.h"
#include "files/PadTransfers.h"
#include "files/ShowDialogs.h"
#include "files/ShowFile.h"
#include "files/SoundsCache.h"
#include "support/AstrayReplies.h"

using namespace showtest;
using devicetest::pumpUntil;
using testsupport::AstrayCase;
using testsupport::ReplyPoint;

namespace
{
PodcastComms& comms()
{
    return *PodcastComms::getInstance();
}

class ShowRepliesAstray : public ::testing::TestWithParam<AstrayCase>
{
protected:
    static void SetUpTestSuite()
    {
        static testsupport::PrivateBus bus;
        DeviceManager::getInstance()->startThread();
    }

    void SetUp() override
    {
        ShowDialogs dialogs;
        dialogs.chooseShowToSave = [this] (const juce::File&) { return saveTarget; };
        dialogs.chooseShowToOpen = [this] (const juce::File&) { return openTarget; };
        dialogs.showMessage = [this] (const juce::String& message) { messages.add (message); };
        ShowDialogs::set (dialogs);

        auto transferDialogs = AudioUtils::PadTransfers::nativeDialogs();
        transferDialogs.showError = [this] (const juce::String& message) { messages.add (message); };
        AudioUtils::PadTransfers::setDialogs (transferDialogs);

        fillConsoleA();
    }

    void TearDown() override
    {
        comms().waitUntilIdle();
        consoleA.unplug();
        consoleB.unplug();
        ShowDialogs::set (ShowDialogs::nativeDialogs());
        AudioUtils::PadTransfers::setDialogs (AudioUtils::PadTransfers::nativeDialogs());
    }

    /** Makes console the only one on the bus, connected, answering at once. */
    void plug (sim::ConsoleSimulator& console)
    {
        consoleA.unplug();
        consoleB.unplug();
        ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));
        console.setReplyDelay (0);
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));
        ASSERT_TRUE (comms().waitUntilIdle());
    }

    /** Styled and coloured pads, most of them named, sounds on a few (one twice), bank names and a
        settings block. */
    void fillConsoleA()
    {
        for (int i = 0; i < 64; ++i)
        {
            sim::ConsoleSimulator::Pad p;
            p.red = (std::uint8_t) (i * 4);
            p.green = (std::uint8_t) (255 - i);
            p.blue = (std::uint8_t) (i * 3 + 1);
            p.style = (std::uint8_t) (i % 4);
            p.name = i % 3 == 0 ? std::string() : "Pad " + std::to_string (i);
            consoleA.setPad (i, p);
        }

        // Named pads: the load names a pad without a name after the file of its sound.
        consoleA.setPadSound (1, 1, pcmPattern (6000, 1));
        consoleA.setPadSound (5, 1, pcmPattern (6000, 1));
        consoleA.setPadSound (13, 2, pcmPattern (8192, 2));
        consoleA.setPadSound (62, 1, pcmPattern (2048, 4));

        for (int b = 0; b < 8; ++b)
            consoleA.setBankName (b, "B" + std::to_string (b));

        consoleA.setSettingsBlock (pcmPattern (1024, 9));
    }

    /** Saves into target, which does not exist before: a save that wrote nothing leaves nothing. */
    void save (const juce::File& target)
    {
        deleteSoundsCache();
        target.deleteFile();
        saveTarget = target;
        saveShow();
    }

    /** Every pad, bank name and the settings block of one console against the other's. */
    static void expectSameContent (const sim::ConsoleSimulator& console, const sim::ConsoleSimulator& expected)
    {
        for (int i = 0; i < 64; ++i)
        {
            const auto pad = console.pad (i), wanted = expected.pad (i);
            EXPECT_EQ (std::vector<int> ({ pad.red, pad.green, pad.blue, pad.style }),
                       std::vector<int> ({ wanted.red, wanted.green, wanted.blue, wanted.style })) << i;
            EXPECT_EQ (pad.name, wanted.name) << i;
            EXPECT_EQ (console.padSound (i), expected.padSound (i)) << i;
        }

        for (int bank = 0; bank < 8; ++bank)
            EXPECT_EQ (console.bankName (bank), expected.bankName (bank));

        EXPECT_EQ (console.settingsBlock(), expected.settingsBlock());
    }

    sim::ConsoleSimulator consoleA { sim::ConsoleSimulator::normalProductId, "A" };
    sim::ConsoleSimulator consoleB { sim::ConsoleSimulator::normalProductId, "B" };
    padtest::ScratchFolder scratch;
    juce::File saveTarget, openTarget;
    juce::StringArray messages;
};

//==============================================================================
// The save: a read of the model's re-read, the settings size, and the length of the first sound
// read back. The saved show, loaded onto a second console without faults, gives console A's
// content; the save wrote nothing.
class SaveWithAReplyAstray : public ShowRepliesAstray
{
};

const std::vector<ReplyPoint> savePoints = {
    { "reread", 0, 30 },
    { "settings_size", 20, 1 },
    { "sound_length", 9, 1 },
};

TEST_P (SaveWithAReplyAstray, SavesTheConsolesShow)
{
    plug (consoleA);
    testsupport::runFaultFreeThenAstray (consoleA, GetParam(), [this] { save (scratch["show.hvxshow"]); });

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_TRUE (testsupport::writesOf (consoleA.commandLog()).empty());

    plug (consoleB);
    EXPECT_TRUE (loadShow (scratch["show.hvxshow"]));
    ASSERT_TRUE (comms().waitUntilIdle());
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    expectSameContent (consoleB, consoleA);
}

INSTANTIATE_TEST_SUITE_P (Replies, SaveWithAReplyAstray, ::testing::ValuesIn (testsupport::astrayCases (savePoints)),
                          [] (const auto& info) { return testsupport::caseName (info.param); });

//==============================================================================
// The load: the settings size (a console 5 ms late whose answer to it comes 6 s late, after the
// second attempt, once left the settings as they were), a block of the first sound, and the
// first sound's checksum read after it. The console then holds the show, and got only the
// writes of the load.
class LoadWithAReplyAstray : public ShowRepliesAstray
{
};

// The re-read that begins the load asks the 64 pads' checksums before the first sound is sent.
const std::vector<ReplyPoint> loadPoints = {
    { "settings_size", 20, 1 },
    { "sound_block", -1, 2 },
    { "sound_checksum", 14, 65 },
};

TEST_P (LoadWithAReplyAstray, LeavesTheConsoleHoldingTheShow)
{
    plug (consoleA);
    save (scratch["show.hvxshow"]);
    ASSERT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // Each load starts from a console that holds none of the show: a load that left something out
    // leaves it different.
    plug (consoleB);
    const auto faultFree = testsupport::runFaultFreeThenAstray (consoleB, GetParam(), [this]
    {
        for (int i = 0; i < 64; ++i)
            consoleB.setPad (i, {});

        for (int bank = 0; bank < 8; ++bank)
            consoleB.setBankName (bank, "Before");

        consoleB.setSettingsBlock (pcmPattern (1024, 77));
        loadShow (scratch["show.hvxshow"]);
    });
    ASSERT_TRUE (comms().waitUntilIdle());

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    expectSameContent (consoleB, consoleA);
    EXPECT_TRUE (testsupport::writesAreAmong (consoleB.commandLog(), faultFree));
}

INSTANTIATE_TEST_SUITE_P (Replies, LoadWithAReplyAstray, ::testing::ValuesIn (testsupport::astrayCases (loadPoints)),
                          [] (const auto& info) { return testsupport::caseName (info.param); });
} // namespace
