// A console 15 ms late that sends one reply again a few milliseconds after itself, while the next
// command is on its way, at a point of the console settings save or send (or of the re-read that
// follows them) or of the connection's re-read, in the running program: the soundboard's bank-name
// rule and the poll at work. The console's bank names and pads stay as they were, nothing is
// written that the fault-free run does not write, and within 20 s the poll asks only for changes.

#include "AppTestSupport.h"

#include "device/CurrentBank.h"
#include "device/PodcastComms.h"
#include "files/ConsoleSettingsDialogs.h"
#include "files/Constants.h"
#include "files/SettingsChoosers.h"
#include "files/ShowDialogs.h"
#include "support/AstrayReplies.h"
#include "ui/main/MainWindow.h"

#include <gtest/gtest.h>

using testsupport::AstrayCase;
using testsupport::ReplyPoint;

namespace
{
constexpr int contentChangedCommand = 13;

// Polls in a row that ask for changes and nothing else.
constexpr int plainPolls = 4;

/** Whether the last frames that reached the console are plain polls. */
bool pollingIsPlain (const sim::ConsoleSimulator& console)
{
    int polls = 0;
    const auto log = console.commandLog();

    for (auto entry = log.rbegin(); entry != log.rend() && polls < plainPolls; ++entry)
    {
        if (entry->isDataBlock || entry->command() != contentChangedCommand)
            return false;

        ++polls;
    }

    return polls == plainPolls;
}

std::vector<AstrayCase> casesAt (const std::vector<ReplyPoint>& points)
{
    std::vector<AstrayCase> cases;

    for (const auto& point : points)
        cases.push_back ({ 15, { "late_duplicate", testsupport::lateDuplicate }, point });

    return cases;
}

// The re-read that the poll makes once resumed after an operation, or that a connection makes:
// its first reply, the one before the first bank's name (the copy then answers the name), and
// that name's.
const std::vector<ReplyPoint> rereadPoints = {
    { "reread_first", 12, 1 },
    { "before_bank_name", 16, 8 },
    { "bank_name", 17, 1 },
};

class LateCopyOfAReply : public ::testing::TestWithParam<AstrayCase>
{
protected:
    void SetUp() override
    {
        SettingsChoosers choosers;
        choosers.chooseSettingsToSave = [this] (const juce::File&) { return chosen; };
        choosers.chooseSettingsToOpen = [this] (const juce::File&) { return chosen; };
        SettingsChoosers::set (choosers);

        ShowDialogs dialogs;
        dialogs.showMessage = [this] (const juce::String& message) { messages.add (message); };
        ShowDialogs::set (dialogs);

        // The clock write of a connection differs from run to run.
        apptest::setSetting ("SyncTime", false);
        console.loadDemoContent();
        console.setSettingsBlock (std::vector<std::uint8_t> (1024, 0x5A));
        currentBank = 0;
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (apptest::waitForConnection (main, true));
        ASSERT_TRUE (plainPollingFollows());
        before = contentOf (console);
    }

    void TearDown() override
    {
        console.unplug();
        apptest::waitForConnection (main, false);
        scratch.deleteRecursively();
        SettingsChoosers::set (SettingsChoosers::nativeChoosers());
        ShowDialogs::set (ShowDialogs::nativeDialogs());
        apptest::setSetting ("SyncTime", true);
    }

    /** Runs the message loop until the poll asks only for changes, for at most 20 s. */
    bool plainPollingFollows()
    {
        return apptest::pumpUntil ([this] { return pollingIsPlain (console); }, 20000);
    }

    /** Every bank name and pad of the console (sounds included). */
    static std::pair<std::vector<std::string>, std::vector<sim::ConsoleSimulator::Pad>> contentOf (const sim::ConsoleSimulator& c)
    {
        std::vector<std::string> names;
        std::vector<sim::ConsoleSimulator::Pad> pads;

        for (int bank = 0; bank < 8; ++bank)
            names.push_back (c.bankName (bank));

        for (int i = 0; i < 64; ++i)
            pads.push_back (c.pad (i));

        return { names, pads };
    }

    /** Runs the operation without faults, then with the case's late copy; both until plain polling. */
    void runCase (const std::function<void()>& operation)
    {
        const auto faultFree = testsupport::runFaultFreeThenAstray (console, GetParam(), [&]
        {
            operation();
            EXPECT_TRUE (plainPollingFollows());
        });

        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        EXPECT_TRUE (testsupport::writesAreAmong (console.commandLog(), faultFree));
        EXPECT_TRUE (contentOf (console) == before);
    }

    juce::File scratch = juce::File::createTempFile ("late-copy");
    juce::File chosen;
    juce::StringArray messages;
    sim::ConsoleSimulator console;
    MixdeckApp::MainWindow window { productName };
    MainComponent& main = window.getMainComponent();
    std::pair<std::vector<std::string>, std::vector<sim::ConsoleSimulator::Pad>> before;
};

//==============================================================================
class SaveSettingsWithALateCopy : public LateCopyOfAReply
{
};

TEST_P (SaveSettingsWithALateCopy, ChangesNothingOnTheConsole)
{
    ASSERT_TRUE (scratch.createDirectory());
    chosen = scratch.getChildFile ("saved.hvxsettings");
    runCase ([] { saveSettingsDialog(); });
    EXPECT_EQ (chosen.getSize(), 16 + 1024);
}

std::vector<ReplyPoint> withSettings (std::vector<ReplyPoint> points)
{
    points.insert (points.begin(), { { "settings_size", 20, 1 }, { "settings_transfer", 21, 1 } });
    return points;
}

INSTANTIATE_TEST_SUITE_P (Points, SaveSettingsWithALateCopy, ::testing::ValuesIn (casesAt (withSettings (rereadPoints))),
                          [] (const auto& info) { return testsupport::caseName (info.param); });

//==============================================================================
class SendSettingsWithALateCopy : public LateCopyOfAReply
{
};

TEST_P (SendSettingsWithALateCopy, WritesOnlyTheSettings)
{
    ASSERT_TRUE (scratch.createDirectory());
    chosen = scratch.getChildFile ("sent.hvxsettings");
    saveSettingsDialog();
    ASSERT_TRUE (plainPollingFollows());
    console.setSettingsBlock (std::vector<std::uint8_t> (1024, 0));

    runCase ([] { loadSettingsDialog(); });
    EXPECT_EQ (console.settingsBlock(), std::vector<std::uint8_t> (1024, 0x5A));
}

INSTANTIATE_TEST_SUITE_P (Points, SendSettingsWithALateCopy, ::testing::ValuesIn (casesAt (withSettings (rereadPoints))),
                          [] (const auto& info) { return testsupport::caseName (info.param); });

//==============================================================================
class ConnectWithALateCopy : public LateCopyOfAReply
{
};

TEST_P (ConnectWithALateCopy, ChangesNothingOnTheConsole)
{
    runCase ([this]
    {
        console.unplug();
        ASSERT_TRUE (apptest::waitForConnection (main, false));
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (apptest::waitForConnection (main, true));

        // The 20 s count from the end of the connection's own reads (read again after a slip):
        // the first poll then reads everything once more, as after every connection.
        ASSERT_EQ (PodcastComms::getInstance()->waitForPendingJobs(), ConsoleOutcome::whole);
    });
}

INSTANTIATE_TEST_SUITE_P (Points, ConnectWithALateCopy, ::testing::ValuesIn (casesAt (rereadPoints)),
                          [] (const auto& info) { return testsupport::caseName (info.param); });
} // namespace
