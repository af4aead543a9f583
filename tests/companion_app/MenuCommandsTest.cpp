// The File menu against a simulated console: which items a console under each identity enables,
// each confirmation's OK and Cancel, the items that reach the show, settings and cache commands,
// and a console that goes away while a confirmation is open.

#include "AppTestSupport.h"
#include "MenuItems.h"

#include "device/CurrentBank.h"
#include "files/Constants.h"
#include "files/SettingsChoosers.h"
#include "files/ShowDialogs.h"
#include "files/SoundsCache.h"
#include "support/ProgressWindowActions.h"
#include "support/SoundsCacheLooks.h"
#include "ui/main/MainWindow.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using apptest::countFrames;
using apptest::findMenuItem;
using apptest::pumpFor;
using apptest::pumpUntil;
using apptest::waitForConnection;

namespace
{
// Command codes counted in the simulated console's log of the frames it received.
constexpr int contentChangedCommand = 13;
constexpr int clearBankCommand = 19;
constexpr int settingsSizeCommand = 20;

// Returns the first AlertWindow among the open modal components, or null when none is open. The
// WhenThen callbacks use it to find a confirmation box.
juce::AlertWindow* openAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            return alert;

    return nullptr;
}

/** Plugs in a console of that identity (none for 0) and opens the main window on it. */
struct ConnectedWindow
{
    // A productId of 0 still builds the simulator with the normal identity, but never plugs it in,
    // so the window sees no console.
    explicit ConnectedWindow (std::uint16_t productId = sim::ConsoleSimulator::normalProductId)
        : console (productId == 0 ? sim::ConsoleSimulator::normalProductId : productId)
    {
        if (productId != 0)
        {
            EXPECT_TRUE (console.plug());
        }

        // Waits until the main component's connection state matches whether a console was plugged
        // in.
        EXPECT_TRUE (waitForConnection (main(), productId != 0));
        // With a console, this also waits for the first content-changed frame, so each test starts
        // after the app has read the console. With no console the condition is true at once.
        EXPECT_TRUE (pumpUntil ([&] { return productId == 0 || countFrames (console, contentChangedCommand) >= 1; }));
    }

    MainComponent& main() { return window.getMainComponent(); }
    MenuBar& menu() { return main().getMenuBar(); }

    // Declared before the window, so the simulator exists before the window opens and is destroyed
    // only after the window.
    sim::ConsoleSimulator console;
    MixdeckApp::MainWindow window { productName };
};
} // namespace

TEST (MenuCommands, EnablesTheConsoleItemsOnlyForTheConsolesMainIdentity)
{
    // One identity and which File items it should enable.
    struct Case
    {
        const char* what;
        std::uint16_t productId;
        bool consoleItems, deleteCache;
    };

    // The alternate identity enables only deleting the sounds cache, and only the normal identity
    // enables the console items. Sync time, small window and the About item are enabled in every
    // case, even with no console.
    const Case cases[] {
        { "no console", 0, false, false },
        { "second identity 0x0019", sim::ConsoleSimulator::alternateProductId, false, true },
        { "normal identity 0x0011", sim::ConsoleSimulator::normalProductId, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ConnectedWindow app (c.productId);
        // Menu index 0 is the File menu; index 1, used below, is About.
        const auto file = app.menu().getMenuForIndex (0, "File");

        for (const int id : { MenuBar::clearCurrentBankItem, MenuBar::saveShowItem, MenuBar::loadShowItem,
                              MenuBar::restoreFactorySoundsItem, MenuBar::saveSettingsItem, MenuBar::loadSettingsItem })
        {
            SCOPED_TRACE (id);
            EXPECT_EQ (findMenuItem (file, id)->isEnabled, c.consoleItems);
        }

        EXPECT_EQ (findMenuItem (file, MenuBar::deleteSoundsCacheItem)->isEnabled, c.deleteCache);
        EXPECT_TRUE (findMenuItem (file, MenuBar::syncTimeItem)->isEnabled);
        EXPECT_TRUE (findMenuItem (file, MenuBar::smallWindowItem)->isEnabled);
        EXPECT_TRUE (findMenuItem (app.menu().getMenuForIndex (1, "About"), 1)->isEnabled);
    }
}

TEST (MenuCommands, RestoreFactorySoundsAsksFirstAndGoesOnOnlyOnOK)
{
    ConnectedWindow app;
    // Pad 33 gets a name that the restore must wipe, so an empty name afterwards shows its bank
    // was cleared.
    auto pad = app.console.pad (33);
    pad.name = "Elsewhere";
    app.console.setPad (33, pad);
    // Clearing the log means the clear-bank count below comes only from the restore.
    app.console.clearCommandLog();

    // Button 1 (Cancel) is pressed first, then button 0 (OK). Only the OK pass may then produce
    // the eight clear-bank frames counted after the loop.
    for (const int button : { 1, 0 })
    {
        SCOPED_TRACE (button == 0 ? "OK" : "Cancel");
        juce::String title;
        juce::StringArray buttons;
        // When a modal alert appears, this records its title and button labels and clicks the
        // chosen button.
        testsupport::WhenThen answer ([] { return openAlert() != nullptr; }, [&]
        {
            auto* alert = openAlert();
            title = alert->getName();
            for (auto* b : apptest::alertButtons (*alert))
                buttons.add (b->getButtonText());
            apptest::alertButtons (*alert)[button]->triggerClick();
        });

        // The assertion right after needs the answer to have fired by the time this call returns.
        app.menu().menuItemSelected (MenuBar::restoreFactorySoundsItem, 0);

        ASSERT_TRUE (answer.fired);
        EXPECT_EQ (title, productName);
        EXPECT_EQ (buttons, juce::StringArray ({ "OK", "Cancel" }));
    }

    // Only the OK cleared every bank and named the first bank's pads.
    EXPECT_EQ (countFrames (app.console, clearBankCommand), 8);
    // The restore goes on after the box closes, so the test waits up to 10 seconds for pad 7 to
    // carry its factory name.
    ASSERT_TRUE (pumpUntil ([&] { return app.console.pad (7).name == "Harp"; }, 10000));
    EXPECT_EQ (app.console.pad (0).name, "Intro Outro");
    // Pad 33's earlier name is gone, which shows its bank was cleared.
    EXPECT_EQ (app.console.pad (33).name, "");
    EXPECT_GT (app.console.pad (0).soundSize, 0u);
    // Polling must resume once the restore is done.
    EXPECT_TRUE (pumpUntil ([&] { return app.main().isPolling(); }, 5000));
}

TEST (MenuCommands, ShowSettingsAndCacheItemsReachTheirCommands)
{
    ConnectedWindow app;
    juce::StringArray asked;

    // Starts from the native dialogs and replaces only the two show choosers. Each records that it
    // was asked and returns an empty File.
    ShowDialogs showDialogs = ShowDialogs::nativeDialogs();
    showDialogs.chooseShowToSave = [&] (const juce::File&) { asked.add ("save show"); return juce::File(); };
    showDialogs.chooseShowToOpen = [&] (const juce::File&) { asked.add ("load show"); return juce::File(); };
    ShowDialogs::set (showDialogs);

    SettingsChoosers choosers;
    choosers.chooseSettingsToSave = [&] (const juce::File&) { asked.add ("save settings"); return juce::File(); };
    choosers.chooseSettingsToOpen = [&] (const juce::File&) { asked.add ("load settings"); return juce::File(); };
    SettingsChoosers::set (choosers);

    // Selected in this order, so the recorded list must match it exactly.
    for (const int id : { MenuBar::saveShowItem, MenuBar::loadShowItem, MenuBar::saveSettingsItem, MenuBar::loadSettingsItem })
        app.menu().menuItemSelected (id, 0);

    EXPECT_EQ (asked, juce::StringArray ({ "save show", "load show", "save settings", "load settings" }));

    // A chosen settings file is written through the job.
    const auto target = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("menu.hvxsettings");
    choosers.chooseSettingsToSave = [&] (const juce::File&) { return target; };
    SettingsChoosers::set (choosers);
    app.menu().menuItemSelected (MenuBar::saveSettingsItem, 0);
    // The written file is 16 plus 1024 bytes, and exactly one settings-size frame went to the
    // console while it was written.
    EXPECT_EQ (target.getSize(), 16 + 1024);
    EXPECT_EQ (countFrames (app.console, settingsSizeCommand), 1);

    // The cache goes at once, without a question.
    const auto cachedSound = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("menu-cache.wav");
    {
        // Writes 480 frames of silent 16-bit mono at 48000 Hz, ten milliseconds, to serve as the
        // cached sound.
        juce::WavAudioFormat wav;
        // On success the writer takes ownership of the stream. Leaving the block deletes the
        // writer and finishes the file before it is added to the cache.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (cachedSound), 48000, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> silence (1, 480);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, 480);
    }
    // The same key is used to add and to look up. An empty File from getCachedSound means there is
    // no entry.
    testsupport::addSoundToCache ("12345678_00000960", cachedSound);
    ASSERT_NE (testsupport::getCachedSound ("12345678_00000960"), juce::File());

    // The save show above waited for the console's re-read behind the progress window, which
    // hides itself a moment after.
    ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    app.menu().menuItemSelected (MenuBar::deleteSoundsCacheItem, 0);
    // Still zero right after the call: deleting the cache opens no confirmation.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (testsupport::getCachedSound ("12345678_00000960"), juce::File());

    cachedSound.deleteFile();
    target.deleteFile();
    // Puts the native dialogs back, so later tests never call lambdas that capture this test's
    // locals.
    ShowDialogs::set (ShowDialogs::nativeDialogs());
    SettingsChoosers::set (SettingsChoosers::nativeChoosers());
}

TEST (MenuCommands, AConfirmationOpenWhenTheConsoleGoesIsDismissedAndNothingActsOnTheConsole)
{
    // Both items ask for confirmation before acting on the console.
    for (const int id : { MenuBar::clearCurrentBankItem, MenuBar::restoreFactorySoundsItem })
    {
        SCOPED_TRACE (id);
        ConnectedWindow app;
        // Clearing the log means any clear-bank frame counted below comes from this item alone.
        app.console.clearCommandLog();
        bool dismissed = false;

        // Unplugged while the box is open; plugged in again once the program heard of it. Should
        // the box still be open then, it is answered OK.
        testsupport::WhenThen unplug ([] { return openAlert() != nullptr; }, [&] { app.console.unplug(); });
        // Fires once the unplug has happened and the main component reports it is disconnected. It
        // records whether the box had already closed by then.
        testsupport::WhenThen replug ([&] { return unplug.fired && ! app.main().isConnected(); }, [&]
        {
            dismissed = openAlert() == nullptr;
            app.console.plug();
        });
        // After the console reconnects, a box still open is answered OK, which would send clear
        // frames and fail the count below.
        testsupport::WhenThen answer ([&] { return replug.fired && app.main().isConnected(); }, [&]
        {
            if (auto* alert = openAlert())
                apptest::alertButtons (*alert)[0]->triggerClick();
        });

        app.menu().menuItemSelected (id, 0);

        // Waits for the whole chain of unplug, replug and answer.
        ASSERT_TRUE (pumpUntil ([&] { return answer.fired; }));
        EXPECT_TRUE (dismissed);
        // Another half second lets any late command reach the console before the frames are
        // counted.
        pumpFor (500);
        EXPECT_EQ (countFrames (app.console, clearBankCommand), 0);
    }
}
