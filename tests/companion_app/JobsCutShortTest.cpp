// A console job that the console cuts short by going away ends with one message that says so and
// what became of the job: never in silence, never as if whole. Every job of the table is cut in
// each of four orders, as the main window runs it (its reaction to a disconnection closes every
// dialog): the program hears of the console's going before the job's exchange fails; the job's
// exchange fails first and its message is up before the program hears, with the console pulled
// midway through the job or at the job's first frame; and the console is back, through a new
// connection, within half a second and before the job or the program noticed.

#include "AppTestSupport.h"

#include "device/ConsoleSettingsFile.h"
#include "device/CurrentBank.h"
#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/ConsoleSettingsDialogs.h"
#include "files/Constants.h"
#include "files/FactorySounds.h"
#include "files/PadTransfers.h"
#include "files/ProgressComponent.h"
#include "files/SettingsChoosers.h"
#include "files/ShowDialogs.h"
#include "files/ShowFile.h"
#include "files/SoundsCache.h"
#include "support/ProgressWindowActions.h"
#include "support/WaitUntil.h"
#include "ui/main/MainWindow.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <utility>

using apptest::pumpUntil;
using apptest::waitForConnection;
using testsupport::WhenThen;

namespace
{
constexpr int clockCommand = 22, bankNameCommand = 17, padNameCommand = 2, clearBankCommand = 19,
              settingsCommand = 21, padUploadCommand = 3, bankCountCommand = 12, settingsSizeCommand = 20,
              freeMemoryCommand = 8, padSizeCommand = 7;

/** Stands between DeviceManager and the main component: passes each connection change on at once,
    or holds them until release, so that a test decides when the program hears of a disconnection. */
class ConnectionRelay : public DeviceManagerListener
{
public:
    explicit ConnectionRelay (MainComponent& mainToTell) : main (mainToTell)
    {
        DeviceManager::getInstance()->removeListener (&main);
        DeviceManager::getInstance()->addListener (this);
    }

    ~ConnectionRelay() override
    {
        DeviceManager::getInstance()->removeListener (this);
        DeviceManager::getInstance()->addListener (&main);
    }

    void hold() { holding = true; }
    bool heardDisconnection() const { return held.contains (false); }

    /** Passes on what was held: every change in turn, or, as DeviceManager does for changes that
        come while the message loop is busy, only the latest. */
    void release (bool onlyTheLatest)
    {
        holding = false;
        auto changes = std::move (held);
        held.clear();

        if (onlyTheLatest && ! changes.isEmpty())
            changes = { changes.getLast() };

        for (const bool connected : changes)
            main.deviceConnectionChanged ({}, connected);
    }

    void deviceConnectionChanged (juce::String name, bool connected) override
    {
        if (holding)
            held.add (connected);
        else
            main.deviceConnectionChanged (name, connected);
    }

private:
    MainComponent& main;
    bool holding = false;
    juce::Array<bool> held;
};

/** A job at the head of the queue that waits until released: the jobs queued after it wait too,
    and none of them is exchanging with the console meanwhile. */
class JobThreadHold
{
public:
    ~JobThreadHold() { released.signal(); }

    void hold() { PodcastComms::getInstance()->addJob ([this] { released.wait (-1); }); }
    void release() { released.signal(); }

private:
    juce::WaitableEvent released { true };
};

enum class Order
{
    programHearsFirst,
    exchangeFailsFirst,
    firstFrameFails,
    consoleBackFirst
};

juce::Array<juce::AlertWindow*> openMessageBoxes()
{
    juce::Array<juce::AlertWindow*> boxes;
    auto* modal = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            if (alert->getName() == productName)
                boxes.add (alert);

    return boxes;
}

juce::AlertWindow* openMessageBox()
{
    return openMessageBoxes().getFirst();
}

juce::StringArray openMessages()
{
    juce::StringArray messages;

    for (auto* alert : openMessageBoxes())
        messages.add (apptest::messageOf (*alert));

    return messages;
}

bool progressWindowIsModal()
{
    auto* window = ProgressComponent::getSharedWindow();
    return window != nullptr && window->isCurrentlyModal (false);
}

class JobsCutShort : public ::testing::Test
{
protected:
    struct Job
    {
        const char* name;
        /** Starts the job; returns once it has ended. */
        std::function<void (JobsCutShort&)> run;
        /** The job asks for a file and starts on the console at once after: it is cut while the
            user chooses. Otherwise it is cut while it waits for jobs queued before it. */
        bool cutWhileChoosing;
        /** Arms the console to go at a point midway, where an exchange of the job is under way. */
        std::function<void (JobsCutShort&)> cutMidway;
        /** When the console must be pulled by the test instead (none: the console goes by itself). */
        std::function<bool (JobsCutShort&)> pullWhen;
        juce::String messageCutEarly;
        juce::String messageCutMidway;
        /** Arms the console to go at the first frame the job sends. */
        std::function<void (JobsCutShort&)> cutAtFirstFrame;
        /** The message of a cut at the first frame. */
        juce::String messageCutFirst;
    };

    static const std::vector<Job>& jobs();

    JobsCutShort()
    {
        apptest::setSetting ("SyncTime", false);
        deleteSoundsCache();

        ShowDialogs showDialogs = ShowDialogs::nativeDialogs();
        showDialogs.chooseShowToSave = [this] (const juce::File&) { choosing(); return showToSave; };
        showDialogs.chooseShowToOpen = [this] (const juce::File&) { choosing(); return showToOpen; };
        ShowDialogs::set (showDialogs);

        SettingsChoosers choosers;
        choosers.chooseSettingsToSave = [this] (const juce::File&) { choosing(); return settingsToSave; };
        choosers.chooseSettingsToOpen = [this] (const juce::File&) { choosing(); return settingsToOpen; };
        SettingsChoosers::set (choosers);

        auto transferDialogs = AudioUtils::PadTransfers::nativeDialogs();
        transferDialogs.chooseFilesToOpen = [this] (const juce::File&, const juce::String&)
        {
            choosing();
            return juce::Array<juce::File> { sound };
        };
        transferDialogs.chooseFileToSave = [this] (const juce::File&) { choosing(); return soundToSave; };
        AudioUtils::PadTransfers::setDialogs (transferDialogs);

        writeSound (sound);
        const std::vector<std::uint8_t> block (ConsoleSettingsFile::uploadBlockSize, 7);
        ConsoleSettingsFile::write (settingsToOpen, block.data(), block.size());

        fillConsole();
        EXPECT_TRUE (console.plug());
        EXPECT_TRUE (waitForConnection (main(), true));

        // The show that the load sends, saved from the console as it is.
        saveShow();
        EXPECT_TRUE (showToOpen.existsAsFile());
    }

    ~JobsCutShort() override
    {
        PodcastComms::getInstance()->waitUntilIdle();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
        ShowDialogs::set (ShowDialogs::nativeDialogs());
        SettingsChoosers::set (SettingsChoosers::nativeChoosers());
        AudioUtils::PadTransfers::setDialogs (AudioUtils::PadTransfers::nativeDialogs());
        folder.deleteRecursively();
        apptest::setSetting ("SyncTime", true);
    }

    MainComponent& main() { return window.getMainComponent(); }

    static void writeSound (const juce::File& file)
    {
        // 4800 mono frames: five blocks on the way to a pad.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000, 1, 16, {}, 0));
        juce::AudioBuffer<float> tone (1, 4800);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    /** Sounds on pads 0, 1 and 9, names and bank names that are not the soundboard's defaults. */
    void fillConsole()
    {
        for (int i = 0; i < 64; ++i)
        {
            sim::ConsoleSimulator::Pad pad;
            pad.name = "Pad " + std::to_string (i);
            pad.red = (std::uint8_t) (i * 3);
            console.setPad (i, pad);
        }

        for (int i : { 0, 1, 9 })
            console.setPadSound (i, 1, std::vector<std::uint8_t> (5 * 2048, (std::uint8_t) i));

        for (int bank = 0; bank < 8; ++bank)
            console.setBankName (bank, "Show " + std::to_string (bank));

        console.setSettingsBlock (std::vector<std::uint8_t> (1024, 3));
    }

    void choosing()
    {
        if (whileChoosing != nullptr)
            std::exchange (whileChoosing, nullptr)();
    }

    /** Unplugs the console and plugs it in again once DeviceManager has seen it go; returns once
        the new connection is up. The message loop does not run meanwhile. */
    void goAndComeBack()
    {
        auto* manager = DeviceManager::getInstance();
        const auto connection = manager->getConnectionNumber();
        console.unplug();
        EXPECT_TRUE (testsupport::waitUntil ([manager] { return ! manager->isConnected(); }, 5000));
        replug();
        EXPECT_TRUE (testsupport::waitUntil ([=] { return manager->isConnected() && manager->getConnectionNumber() != connection; }, 5000));
    }

    void replug()
    {
        console.clearCommandLog();
        EXPECT_TRUE (console.plug());
    }

    /** The writes that reached the console since it was plugged in again, but for the default name
        the soundboard gives the bank it shows. */
    int writesSinceReplug() const
    {
        int writes = 0;

        for (const auto& entry : console.commandLog())
            if (! entry.isDataBlock && entry.mode() == 0 && entry.command() != clockCommand
                && ! (entry.command() == bankNameCommand && entry.argument (0) == currentBank.load()))
                ++writes;

        return writes;
    }

    void runCut (const Job& job, Order order)
    {
        SCOPED_TRACE (job.name);

        // A case that failed midway may have left the console out.
        if (! console.isPlugged())
            replug();

        fillConsole();
        // The filling is no change the poll should re-read for: the job's frames come first.
        console.setContentChanged (false);
        deleteSoundsCache();
        currentBank.store (0);
        keptShow.replaceWithText ("older show");
        soundToSave.replaceWithText ("older sound");
        ASSERT_TRUE (pumpUntil ([this] { return main().isConnected() && main().isPolling(); }));
        ASSERT_TRUE (PodcastComms::getInstance()->waitUntilIdle());
        console.clearCommandLog();

        ConnectionRelay relay (main());
        JobThreadHold jobThread;
        std::unique_ptr<WhenThen> cut, back;

        switch (order)
        {
            case Order::programHearsFirst:
                if (job.cutWhileChoosing)
                {
                    whileChoosing = [this]
                    {
                        console.unplug();
                        EXPECT_TRUE (pumpUntil ([this] { return ! main().isConnected(); }));
                        replug();
                    };
                    break;
                }

                jobThread.hold();
                cut = std::make_unique<WhenThen> (progressWindowIsModal, [this] { console.unplug(); });
                back = std::make_unique<WhenThen> ([this, &cut] { return cut->fired && ! main().isConnected(); }, [this, &jobThread]
                {
                    replug();
                    jobThread.release();
                });
                break;

            case Order::exchangeFailsFirst:
                relay.hold();
                job.cutMidway (*this);

                if (job.pullWhen != nullptr)
                    cut = std::make_unique<WhenThen> ([this, &job] { return job.pullWhen (*this); }, [this] { console.unplug(); });
                break;

            case Order::firstFrameFails:
                // As reported: a console answering 15 ms late.
                relay.hold();
                console.setReplyDelay (15);
                job.cutAtFirstFrame (*this);
                break;

            case Order::consoleBackFirst:
                relay.hold();

                if (job.cutWhileChoosing)
                {
                    whileChoosing = [this] { goAndComeBack(); };
                    break;
                }

                jobThread.hold();
                cut = std::make_unique<WhenThen> (progressWindowIsModal, [this, &jobThread]
                {
                    goAndComeBack();
                    jobThread.release();
                });
                break;
        }

        job.run (*this);

        // The message comes once no progress window is on screen.
        ASSERT_TRUE (pumpUntil ([] { return ! openMessages().isEmpty(); }, 5000)) << "no message";

        if (order == Order::exchangeFailsFirst || order == Order::firstFrameFails)
        {
            // The program hears of the disconnection only now, and closes every dialog.
            ASSERT_TRUE (pumpUntil ([&relay] { return relay.heardDisconnection(); }));
            relay.release (false);
            EXPECT_FALSE (main().isConnected());
            console.setReplyDelay (0);
            replug();
        }
        else if (order == Order::consoleBackFirst)
        {
            relay.release (true);
        }

        ASSERT_TRUE (pumpUntil ([this] { return main().isConnected() && main().isPolling(); }));
        ASSERT_TRUE (PodcastComms::getInstance()->waitUntilIdle());
        apptest::pumpFor (300);

        // One message, whatever the order.
        const auto& expected = order == Order::exchangeFailsFirst ? job.messageCutMidway
                               : order == Order::firstFrameFails  ? job.messageCutFirst
                                                                  : job.messageCutEarly;
        EXPECT_EQ (openMessages().joinIntoString ("\n"), expected);
        EXPECT_EQ (writesSinceReplug(), 0);

        // The user closes the message.
        if (auto* alert = openMessageBox())
            apptest::alertButtons (*alert)[0]->triggerClick();

        EXPECT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    }

    void runEveryJob (Order order)
    {
        // A job without a progress window or a chooser is cut only by its own exchanges.
        for (const auto& job : jobs())
            if (order == Order::firstFrameFails || (order == Order::exchangeFailsFirst ? job.cutMidway != nullptr
                                                                                      : job.messageCutEarly.isNotEmpty()))
                runCut (job, order);
    }

    static juce::File makeFolder()
    {
        auto made = juce::File::createTempFile ("cut");
        made.createDirectory();
        return made;
    }

    sim::ConsoleSimulator console;
    MixdeckApp::MainWindow window { productName };
    const juce::File folder = makeFolder();
    const juce::File showToOpen = folder.getChildFile ("cut.hvxshow"), keptShow = folder.getChildFile ("kept.hvxshow");
    juce::File showToSave = showToOpen;
    const juce::File settingsToSave = folder.getChildFile ("cut.hvxsettings"), settingsToOpen = folder.getChildFile ("send.hvxsettings");
    const juce::File sound = folder.getChildFile ("tone.wav"), soundToSave = folder.getChildFile ("kept.wav");
    std::function<void()> whileChoosing;
};

const std::vector<JobsCutShort::Job>& JobsCutShort::jobs()
{
    const auto atFrame = [] (bool write, int command, int argument)
    {
        return [=] (JobsCutShort& t) { t.console.unplugAtFrame (write, command, argument); };
    };

    const auto atUploadBlock = [] (JobsCutShort& t) { t.console.unplugAtUploadBlock (1); };

    // A read-back stalls after its first block; the console is pulled while the read waits. A show's
    // settings block comes before it.
    const auto inReadBack = [] (JobsCutShort& t) { t.console.stallStreamAfter (1); };
    const auto readBackWaits = [] (int blocksBefore)
    {
        return [blocksBefore] (JobsCutShort& t) { return t.console.bulkBlocksSent() >= blocksBefore + 1; };
    };

    static const std::vector<Job> table {
        { "Load Show...", [] (JobsCutShort&) { loadShowDialog(); }, false,
          atFrame (true, bankNameCommand, 7), nullptr,
          "The console was disconnected: \"cut.hvxshow\" was not loaded, and the console was not changed.",
          "The console was disconnected: \"cut.hvxshow\" may not have been loaded whole.",
          atFrame (false, bankCountCommand, -1),
          "The console was disconnected: \"cut.hvxshow\" was not loaded, and the console was not changed." },

        { "Load Show..., cut during a sound", [] (JobsCutShort&) { loadShowDialog(); }, false,
          atUploadBlock, nullptr,
          {},
          "The console is not connected: the transfer was stopped.",
          atFrame (false, bankCountCommand, -1),
          "The console was disconnected: \"cut.hvxshow\" was not loaded, and the console was not changed." },

        { "Save Show...", [] (JobsCutShort& t) { t.showToSave = t.keptShow; saveShow(); }, false,
          inReadBack, readBackWaits (1),
          "The console was disconnected: the show was not saved, and \"kept.hvxshow\" was left as it was.",
          "The console was disconnected: the show was not saved, and \"kept.hvxshow\" was left as it was.",
          atFrame (false, bankCountCommand, -1),
          "The console was disconnected: the show was not saved, and \"kept.hvxshow\" was left as it was." },

        { "Save Settings...", [] (JobsCutShort&) { saveSettingsDialog(); }, false,
          atFrame (false, settingsCommand, -1), nullptr,
          "The console was disconnected: the settings were not saved.",
          "The console was disconnected: the settings were not saved.",
          atFrame (false, settingsSizeCommand, -1), "The console was disconnected: the settings were not saved." },

        { "Load Settings...", [] (JobsCutShort&) { loadSettingsDialog(); }, false,
          atFrame (true, settingsCommand, -1), nullptr,
          "The console was disconnected: the settings may not have been loaded.",
          "The console was disconnected: the settings may not have been loaded.",
          atFrame (false, settingsSizeCommand, -1), "The console was disconnected: the settings may not have been loaded." },

        { "Restore Factory Sounds", [] (JobsCutShort&) { restoreFactorySounds(); }, false,
          atFrame (true, padNameCommand, 7), nullptr,
          "The console was disconnected: the factory sounds were not restored, and its banks may have been cleared.",
          "The console was disconnected: the factory sounds may not have been restored whole.",
          atFrame (true, clearBankCommand, 7), 
          "The console was disconnected: the factory sounds were not restored, and its banks may have been cleared." },

        { "Clear Current Bank", [] (JobsCutShort&) { clearBank (0); }, false,
          atFrame (true, clearBankCommand, 0), nullptr,
          "The console was disconnected: bank 1 may not have been cleared.",
          "The console was disconnected: bank 1 may not have been cleared.",
          atFrame (true, clearBankCommand, 0), "The console was disconnected: bank 1 may not have been cleared." },

        { "a sound dropped on a pad", [] (JobsCutShort& t)
          {
              auto& page = t.main().getSoundboardPage();
              page.padFilesDropped (&page.getPad (2), { t.sound.getFullPathName() });
          }, false,
          atUploadBlock, nullptr,
          "The console was disconnected: the dropped files were not sent.",
          "The console is not connected: the transfer was stopped.",
          atFrame (false, freeMemoryCommand, -1), "The console is not connected: the transfer was stopped." },

        { "a sound chosen for a pad", [] (JobsCutShort&) { PodcastComms::getInstance()->choosePadAudioFiles (3); }, true,
          atUploadBlock, nullptr,
          "The console is not connected: the transfer was stopped.",
          "The console is not connected: the transfer was stopped.",
          atFrame (false, freeMemoryCommand, -1), "The console is not connected: the transfer was stopped." },

        { "a pad's sound saved as a file", [] (JobsCutShort&) { PodcastComms::getInstance()->savePadSoundAs (0); }, true,
          inReadBack, readBackWaits (0),
          "The console was disconnected: the sound was not saved, and \"kept.wav\" was left as it was.",
          "The console was disconnected: the sound was not saved, and \"kept.wav\" was left as it was.",
          atFrame (false, padSizeCommand, 0), 
          "The console was disconnected: the sound was not saved, and \"kept.wav\" was left as it was." },

        { "Clear pad", [] (JobsCutShort&) { clearPad (0); }, false,
          atFrame (true, padUploadCommand, 0), nullptr,
          {},
          "The console was disconnected: the pad may not have been cleared.",
          atFrame (true, padUploadCommand, 0), "The console was disconnected: the pad may not have been cleared." },
    };

    return table;
}
} // namespace

TEST_F (JobsCutShort, WhenTheProgramHearsOfTheDisconnectionFirst)
{
    runEveryJob (Order::programHearsFirst);
}

TEST_F (JobsCutShort, WhenAnExchangeFailsFirst)
{
    runEveryJob (Order::exchangeFailsFirst);
}

TEST_F (JobsCutShort, WhenTheJobsFirstFrameFails)
{
    runEveryJob (Order::firstFrameFails);
}

TEST_F (JobsCutShort, WhenTheConsoleIsBackBeforeAnyoneNoticed)
{
    runEveryJob (Order::consoleBackFirst);
}

// As reported: a console answering 20 ms late is pulled out after the load's 120th write, when the
// sounds are on it and the pads' properties are on their way, and plugged in again half a second
// later; the program hears of both as they come.
TEST_F (JobsCutShort, ALoadCutAfterItsHundredAndTwentiethWriteIsToldOnce)
{
    const auto writes = [this]
    {
        int count = 0;
        for (const auto& entry : console.commandLog())
            count += ! entry.isDataBlock && entry.mode() == 0 ? 1 : 0;
        return count;
    };

    console.setReplyDelay (20);
    console.clearCommandLog();

    juce::uint32 pulledAt = 0;
    WhenThen pull ([&] { return writes() >= 120; }, [&]
    {
        console.unplug();
        pulledAt = juce::Time::getMillisecondCounter();
    });
    WhenThen back ([&] { return pull.fired && juce::Time::getMillisecondCounter() - pulledAt >= 500; }, [&]
    {
        console.setReplyDelay (0);
        replug();
    });

    loadShowDialog();

    ASSERT_TRUE (pull.fired);
    ASSERT_TRUE (pumpUntil ([&] { return back.fired && main().isConnected() && main().isPolling(); }, 20000));
    ASSERT_TRUE (PodcastComms::getInstance()->waitUntilIdle());
    apptest::pumpFor (300);

    EXPECT_EQ (openMessages().joinIntoString ("\n"), juce::String ("The console was disconnected: \"cut.hvxshow\" may not have been loaded whole."));
    EXPECT_EQ (writesSinceReplug(), 0);

    if (auto* alert = openMessageBox())
        apptest::alertButtons (*alert)[0]->triggerClick();
}
