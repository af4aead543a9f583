// The console settings dialogs against a simulated console watched by the DeviceManager: a chosen
// file saved and sent back through the jobs, cancels, and a console unplugged while the chooser is
// open.

#include "ShowFixtures.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "device/PollingTarget.h"
#include "device_model/ConsoleFixture.h"
#include "device_model/MessageLoop.h"
#include "files/ConsoleSettingsDialogs.h"
#include "files/ProgressComponent.h"
#include "files/Settings.h"
#include "files/SettingsChoosers.h"
#include "files/ShowDialogs.h"
#include "sim/ConsoleSimulator.h"
#include "support/AstrayReplies.h"
#include "support/PrivateBus.h"
#include "support/ProgressWindowActions.h"
#include "support/WatchedFifo.h"

#include <mutex>
#include <utility>

using namespace showtest;
using devicetest::pumpUntil;
using padtest::Bytes;

namespace
{
// Tests the console settings save and load dialogs against a simulated console on a private bus,
// watched by the DeviceManager thread. The fixture swaps the file choosers for one that runs
// whileChoosing and then returns chosen, collects every user message, and installs a PollRecorder
// as main component so each dialog's pause and resume of polling can be checked. Each test sets
// the console's settings block, runs saveSettingsDialog or loadSettingsDialog, waits until the
// comms are idle, and then compares file bytes, the console's block, the command frames in its
// log, the messages and the recorded poll calls.
constexpr int settingsSizeCommand = 20;
constexpr int settingsTransferCommand = 21;

// The 16 bytes, the last one zero, that begin every settings file: a saved file is these followed
// by the console's 1024-byte block, and settingsFile builds its files the same way.
const Bytes header { 'H', 'V', 'X', '_', 'S', 'E', 'T', '[', 'v', '1', '.', '0', '.', '0', ']', 0 };

// Reads the whole file, so a test can compare it byte for byte with header plus block.
Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize());
}

/** Stands in for the main component: remembers every pause and resume. */
class PollRecorder : public PollingTarget
{
public:
    // Appends under the same mutex that taken uses, so a call is never lost while the list is
    // being swapped out.
    void setPolling (bool on) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back (on);
    }

    // Gives no state back; the tests check only the order of the calls.
    bool isPolling() const override { return false; }

    // Hands back the calls since the last take and leaves the list empty: a dialog that paused
    // once and resumed once gives {false, true}.
    std::vector<bool> taken()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (calls, {});
    }

private:
    std::mutex mutex;
    std::vector<bool> calls;
};

class SettingsDialogs : public ::testing::Test
{
protected:
    // The configuration folder is moved into the temporary folder before any settings are read, so
    // the last save and load positions never touch the user's own. The bus is static so it
    // outlives every test, and the manager's thread is started once for the suite.
    static void SetUpTestSuite()
    {
        ::setenv ("XDG_CONFIG_HOME", temporaryFolder().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        static testsupport::PrivateBus bus;
        DeviceManager::getInstance()->startThread();
    }

    void SetUp() override
    {
        SettingsChoosers choosers;
        // Each chooser records the file or folder the dialog offered it, so a test can check where
        // the dialog starts.
        choosers.chooseSettingsToSave = [this] (const juce::File& initial) { saveInitial = initial; return choose(); };
        choosers.chooseSettingsToOpen = [this] (const juce::File& folder) { openFolder = folder; return choose(); };
        SettingsChoosers::set (choosers);

        ShowDialogs dialogs;
        dialogs.showMessage = [this] (const juce::String& message) { messages.add (message); };
        ShowDialogs::set (dialogs);

        // Pauses and resumes of polling from now on reach the recorder.
        comms().setMainComponent (&poll);
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));
        comms().waitUntilIdle();
        // The traffic of connecting and the poll calls made so far are dropped, so each test sees
        // only what its dialogs did.
        console.clearCommandLog();
        poll.taken();
    }

    // Waits for the jobs to finish before the recorder is detached and the console unplugged, and
    // waits for the disconnect so the next SetUp's plug finds no console connected.
    void TearDown() override
    {
        comms().waitUntilIdle();
        comms().setMainComponent (nullptr);
        console.unplug();
        ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));
        SettingsChoosers::set (SettingsChoosers::nativeChoosers());
        ShowDialogs::set (ShowDialogs::nativeDialogs());
    }

    static PodcastComms& comms() { return *PodcastComms::getInstance(); }

    // Runs whileChoosing first, so a test can act while the dialog is held in its chooser; an
    // empty chosen file is how the tests cancel.
    juce::File choose()
    {
        if (whileChoosing)
            whileChoosing();
        return chosen;
    }

    /** A console settings file in the scratch folder holding the block of this seed. */
    juce::File settingsFile (const juce::String& name, int seed)
    {
        // EXPECT rather than ASSERT, since this helper returns a value.
        const auto file = scratch[name];
        auto bytes = header;
        const auto block = pcmPattern (1024, seed);
        bytes.insert (bytes.end(), block.begin(), block.end());
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    // Counts only command frames of this command and skips data blocks: a save that asked the size
    // once and the transfer once gives 1 for each.
    int framesOf (int command) const
    {
        int count = 0;
        for (const auto& entry : console.commandLog())
            count += ! entry.isDataBlock && entry.command() == command ? 1 : 0;
        return count;
    }

    sim::ConsoleSimulator console;
    PollRecorder poll;
    padtest::ScratchFolder scratch;
    juce::File chosen, saveInitial, openFolder;
    std::function<void()> whileChoosing;
    /** What the dialogs told the user. */
    juce::StringArray messages;
};
} // namespace

TEST_F (SettingsDialogs, SaveAndLoadAChosenFileThroughTheJobsWithThePollPaused)
{
    const auto block = pcmPattern (1024, 5);
    console.setSettingsBlock (block);
    chosen = scratch["desk.hvxsettings"];
    const auto lastSaveFolder = Settings::getInstance()->getLastSavePosition();

    saveSettingsDialog();
    ASSERT_TRUE (comms().waitUntilIdle());

    // The save chooser is offered Untitled.hvxsettings in the folder of the last save, and after
    // saving, the last save position becomes the folder of the chosen file.
    EXPECT_EQ (saveInitial, lastSaveFolder.getChildFile ("Untitled.hvxsettings"));
    auto expected = header;
    expected.insert (expected.end(), block.begin(), block.end());
    EXPECT_EQ (readBytes (chosen), expected);
    EXPECT_EQ (Settings::getInstance()->getLastSavePosition(), scratch.get());
    EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true }));

    // Sent back to a console whose settings changed meanwhile.
    console.setSettingsBlock (pcmPattern (1024, 6));
    // Loads the file just saved, so the console gets back the block of seed 5 in place of seed 6.
    loadSettingsDialog();
    ASSERT_TRUE (comms().waitUntilIdle());

    EXPECT_EQ (console.settingsBlock(), block);
    EXPECT_EQ (Settings::getInstance()->getLastLoadPosition(), scratch.get());
    EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true }));

    // The next load starts where this one found its file.
    chosen = juce::File();
    // A cancelled load is enough to see which folder the chooser was offered: the folder where the
    // last load found its file.
    loadSettingsDialog();
    EXPECT_EQ (openFolder, scratch.get());
}

TEST_F (SettingsDialogs, CancelOrAConsoleGoneWhileChoosingDoesNothingButPauseAndResume)
{
    const auto block = pcmPattern (1024, 7);
    console.setSettingsBlock (block);

    // A file ready to send, so a load that went ahead would change the console.
    const auto file = settingsFile ("other.hvxsettings", 8);

    // Runs inside the chooser: the console disconnects and comes back with an empty log, so any
    // frame the dialog then sends shows up in the checks below.
    const auto replug = [this]
    {
        console.unplug();
        ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));
        comms().waitUntilIdle();
        console.clearCommandLog();
    };

    struct Case
    {
        const char* what;
        bool save;
        bool consoleReplugged;
    };

    const Case cases[] {
        { "save cancelled", true, false },
        { "load cancelled", false, false },
        { "save, console unplugged and back while choosing", true, true },
        { "load, console unplugged and back while choosing", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = c.save ? scratch["saved.hvxsettings"] : file;
        // The cancel cases return no file; the replug cases return a real target, so they show
        // that a dialog whose console went away while choosing stops even though a file was
        // chosen.
        chosen = c.consoleReplugged ? target : juce::File();
        whileChoosing = c.consoleReplugged ? std::function<void()> (replug) : nullptr;

        if (c.save)
            saveSettingsDialog();
        else
            loadSettingsDialog();

        ASSERT_TRUE (comms().waitUntilIdle());
        // Neither a size request nor a transfer went out, no file was saved, and the console kept
        // its block.
        EXPECT_EQ (framesOf (settingsSizeCommand) + framesOf (settingsTransferCommand), 0);
        EXPECT_FALSE (scratch["saved.hvxsettings"].exists());
        EXPECT_EQ (console.settingsBlock(), block);
        EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true }));
    }
}

TEST_F (SettingsDialogs, AFileThatIsNotASettingsFileIsRefusedWithAMessage)
{
    const auto block = pcmPattern (1024, 9);
    console.setSettingsBlock (block);

    auto settings = header;
    const auto otherBlock = pcmPattern (1024, 10);
    settings.insert (settings.end(), otherBlock.begin(), otherBlock.end());

    struct Case
    {
        const char* name;
        padtest::Bytes bytes;
    };

    // One byte of the header changed; the last case cuts one byte off the block, so a file one
    // byte shorter than header plus 1024 bytes is refused as well.
    auto wrongHeader = settings;
    wrongHeader[3] = 'X';

    const Case cases[] {
        { "empty.hvxsettings", {} },
        { "show.hvxsettings", pcmPattern (2048, 11) },
        { "header.hvxsettings", wrongHeader },
        { "short.hvxsettings", padtest::Bytes (settings.begin(), settings.end() - 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        chosen = scratch[c.name];
        // The empty case is made with create, so the file exists with no bytes in it.
        ASSERT_TRUE (c.bytes.empty() ? chosen.create().wasOk() : chosen.replaceWithData (c.bytes.data(), c.bytes.size()));
        messages.clear();

        loadSettingsDialog();
        ASSERT_TRUE (comms().waitUntilIdle());

        EXPECT_EQ (messages.joinIntoString ("\n").toStdString(),
                   "\"" + std::string (c.name) + "\" cannot be loaded: it is not a settings file. The console was not changed.");
        EXPECT_EQ (framesOf (settingsSizeCommand) + framesOf (settingsTransferCommand), 0);
        EXPECT_EQ (console.settingsBlock(), block);
        EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true }));
    }

    // A whole settings file goes through without a word.
    chosen = settingsFile ("good.hvxsettings", 10);
    messages.clear();
    loadSettingsDialog();
    ASSERT_TRUE (comms().waitUntilIdle());
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_EQ (console.settingsBlock(), otherBlock);
}

// A file that is no plain file is told as one that cannot be read, at once: a FIFO, directly or
// through a link, is never waited on, and a folder never read.
TEST_F (SettingsDialogs, AFileThatIsNoPlainFileIsRefusedAsUnreadable)
{
    const auto block = pcmPattern (1024, 9);
    console.setSettingsBlock (block);

    // The FIFO, a link to it and a folder, all carrying the settings extension.
    const testsupport::WatchedFifo fifo (scratch["pipe.hvxsettings"].getFullPathName().toStdString());
    ASSERT_TRUE (fifo.wasMade());
    ASSERT_TRUE (scratch["pipe.hvxsettings"].createSymbolicLink (scratch["link.hvxsettings"], true));
    ASSERT_TRUE (scratch["folder.hvxsettings"].createDirectory());

    for (const auto* name : { "pipe.hvxsettings", "link.hvxsettings", "folder.hvxsettings" })
    {
        SCOPED_TRACE (name);
        chosen = scratch[name];
        messages.clear();

        loadSettingsDialog();
        ASSERT_TRUE (comms().waitUntilIdle());

        EXPECT_EQ (messages.joinIntoString ("\n"), "\"" + juce::String (name) + "\" cannot be loaded: it cannot be read. The console was not changed.");
        EXPECT_EQ (framesOf (settingsSizeCommand) + framesOf (settingsTransferCommand), 0);
        EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true }));
    }

    // The FIFO is checked once, after the last case, with its own released method, and the console
    // keeps its block.
    EXPECT_FALSE (fifo.released());
    EXPECT_EQ (console.settingsBlock(), block);
}

TEST_F (SettingsDialogs, ASlowConsoleIsNotTakenForASilentOne)
{
    // Every reply 2.6 s late: each transfer's replies together take longer than one reply wait,
    // but the console never goes quiet for one.
    const auto block = pcmPattern (1024, 5);
    console.setSettingsBlock (block);
    // Every reply of the console arrives 2600 ms after its command.
    console.setReplyDelay (2600);

    // The wait runs behind the progress window, the message loop going on.
    testsupport::WhenThen shown ([]
    {
        auto* window = ProgressComponent::getSharedWindow();
        return window != nullptr && window->isCurrentlyModal (false);
    }, [] {});

    chosen = scratch["slow.hvxsettings"];
    saveSettingsDialog();
    chosen = settingsFile ("other.hvxsettings", 6);
    loadSettingsDialog();

    EXPECT_TRUE (shown.fired);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    // The saved file holds the 16-byte header and the whole 1024-byte block.
    EXPECT_EQ (readBytes (scratch["slow.hvxsettings"]).size(), header.size() + block.size());
    EXPECT_EQ (console.settingsBlock(), pcmPattern (1024, 6));
}

TEST_F (SettingsDialogs, CancellingTheWaitForASlowConsoleStopsWithoutAMessage)
{
    console.setReplyDelay (2600);
    // Presses escape as soon as the progress window is modal, so the save is cancelled while it
    // waits on the slow reply.
    testsupport::WhenThen cancel ([]
    {
        auto* window = ProgressComponent::getSharedWindow();
        return window != nullptr && window->isCurrentlyModal (false);
    }, testsupport::pressEscapeOnProgressWindow);

    chosen = scratch["cancelled.hvxsettings"];
    saveSettingsDialog();

    EXPECT_TRUE (cancel.fired);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    ASSERT_TRUE (comms().waitUntilIdle());
    // A cancelled save leaves no file behind and still resumes the poll it paused.
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true }));
}

TEST_F (SettingsDialogs, OneReplyAstrayLeavesTheConsoleAndTheModelInStep)
{
    // One reply of each transfer sent twice, after a stray report, or later than the reply wait.
    const auto block = pcmPattern (1024, 7);
    console.setSettingsBlock (block);

    for (const auto& fault : testsupport::astrayReplies)
    {
        // Each fault is put at the first reply and then at the second reply of a transfer.
        for (int reply : { 1, 2 })
        {
            // The answer to the transfer command is followed at once by the block it announces: a
            // console whose answer is late sends the block later still.
            if (fault.fault.kind == sim::Fault::Kind::delay && reply == 2)
                continue;

            SCOPED_TRACE (std::string (fault.name) + " at reply " + std::to_string (reply));
            messages.clear();

            chosen = scratch["astray.hvxsettings"];
            chosen.deleteFile();
            // The fault is set before the save and set again before the load, so each dialog meets
            // the fault on its own.
            console.faultReply (reply, fault.fault);
            saveSettingsDialog();
            ASSERT_TRUE (comms().waitUntilIdle());

            auto expected = header;
            expected.insert (expected.end(), block.begin(), block.end());
            EXPECT_EQ (readBytes (chosen), expected);

            // Seed 8 + reply gives block 9, then block 10: each load sends a block the console did
            // not hold just before it.
            chosen = settingsFile ("sent.hvxsettings", 8 + reply);
            console.faultReply (reply, fault.fault);
            loadSettingsDialog();
            ASSERT_TRUE (comms().waitUntilIdle());

            EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
            EXPECT_EQ (console.settingsBlock(), pcmPattern (1024, 8 + reply));

            // Puts back the original block and forces a fresh read, so the model is checked
            // against the console after the astray replies. The poll must read only: no transfer
            // frame may appear in the log.
            console.setSettingsBlock (block);
            console.clearCommandLog();
            comms().requestRefresh();
            comms().pollDevice();
            ASSERT_TRUE (comms().waitUntilIdle());
            testsupport::expectModelMatchesConsole (comms().getShowData(), console);
            EXPECT_EQ (framesOf (settingsTransferCommand), 0);
        }
    }
}

//==============================================================================
// A console that stays plugged in but stops answering: each dialog waits out the 5 s bound of
// waitForPendingJobs once.
namespace
{
// Uses the same fixture; only the console's muting sets these tests apart.
class SilentConsoleSettingsDialogs : public SettingsDialogs
{
};
} // namespace

TEST_F (SilentConsoleSettingsDialogs, EachDialogStopsWithOneMessage)
{
    const auto block = pcmPattern (1024, 3);
    console.setSettingsBlock (block);
    const auto file = settingsFile ("desk.hvxsettings", 4);
    // From here the console takes commands but gives no answer to them.
    ASSERT_TRUE (console.applyFaultSpec ("mute"));

    chosen = scratch["saved.hvxsettings"];
    saveSettingsDialog();
    chosen = file;
    loadSettingsDialog();

    // One message for each dialog, in order: the save's, then the load's.
    EXPECT_EQ (messages, juce::StringArray ({ "The console is not answering: the settings were not saved.",
                                              "The console is not answering: the settings may not have been loaded." }));
    EXPECT_FALSE (scratch["saved.hvxsettings"].exists());

    // Once it answers again, nothing of the abandoned transfers reaches it.
    EXPECT_EQ (console.handleCommand ("unmute"), std::optional<juce::String> ("ok"));
    ASSERT_TRUE (comms().waitUntilIdle());
    EXPECT_TRUE (console.commandLog().empty());
    EXPECT_EQ (console.settingsBlock(), block);
    // Two pause and resume pairs, one for each dialog, even though both gave up.
    EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true, false, true }));
}

TEST_F (SettingsDialogs, AConsoleWhoseRepliesGoAstrayRunAfterRunIsToldSoNotAsSilent)
{
    // It answers every frame, but a report of the reply's kind comes before each reply: every run
    // of each transfer slips, and the transfer is given up.
    console.setSettingsBlock (pcmPattern (1024, 3));
    const auto file = settingsFile ("desk.hvxsettings", 4);
    // From here a report of the reply's kind comes before every reply.
    console.setStrayBeforeEveryReply (true);

    chosen = scratch["saved.hvxsettings"];
    saveSettingsDialog();
    chosen = file;
    loadSettingsDialog();
    // Switched off before waiting for idle, so whatever jobs are still queued can finish against a
    // console that answers normally.
    console.setStrayBeforeEveryReply (false);
    ASSERT_TRUE (comms().waitUntilIdle());

    EXPECT_EQ (messages, juce::StringArray ({ "The console answered, but its replies kept going astray: the settings were not saved.",
                                              "The console answered, but its replies kept going astray: the settings may not have been loaded." }));
    EXPECT_FALSE (scratch["saved.hvxsettings"].exists());
    // Both dialogs still paused and resumed the poll, even though each transfer was given up.
    EXPECT_EQ (poll.taken(), std::vector<bool> ({ false, true, false, true }));
}
