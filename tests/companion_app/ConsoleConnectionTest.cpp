#include "AppTestSupport.h"

#include "device/CurrentBank.h"
#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/MainWindow.h"

#include <gtest/gtest.h>

#include <set>

using apptest::countFrames;
using apptest::countProductAlerts;
using apptest::pumpFor;
using apptest::pumpUntil;
using apptest::waitForConnection;
using apptest::setDesktopLightTheme;
using apptest::setSetting;

namespace
{
constexpr int contentChangedCommand = 13;
constexpr int dateTimeCommand = 22;
constexpr int padNameCommand = 2;

juce::uint32 argb (juce::Component& c, int colourId)
{
    return c.findColour (colourId).getARGB();
}

int countLogoPixels (MainComponent& main, juce::Colour colour)
{
    auto& logo = main.getLogoButton();
    const auto image = logo.createComponentSnapshot (logo.getLocalBounds());
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;

    return count;
}

/** When each poll (a content-changed frame) reached the console, on its own clock. */
std::vector<double> pollTimes (const sim::ConsoleSimulator& console)
{
    std::vector<double> times;

    for (const auto& entry : console.commandLog())
        if (! entry.isDataBlock && entry.command() == contentChangedCommand)
            times.push_back (entry.timeMs);

    return times;
}

/** Waits until the job thread has run every queued job, the polls included. */
bool jobsDone()
{
    return PodcastComms::getInstance()->waitUntilIdle();
}
}

TEST (ConsoleConnection, WarnsOnceAboutFirmwareOlderThan140AndClosesTheBoxOnUnplug)
{
    EXPECT_EQ (MainComponent::firmwareWarning, "Your Halvex Pro firmware is out of date - please update.");

    struct Case
    {
        const char* what;
        std::array<std::uint8_t, 6> version;
        bool warns;
    };

    const Case cases[] {
        { "1.3.9", { 1, 3, 9, 0, 0, 0 }, true },
        { "0.9.255", { 0, 9, 255, 0, 0, 0 }, true },
        { "1.4.0", { 1, 4, 0, 0, 0, 0 }, false },
        { "2.0.0", { 2, 0, 0, 0, 0, 0 }, false },
        { "missing", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sim::ConsoleSimulator console;
        console.setFirmwareVersion (c.version);
        ASSERT_TRUE (console.plug());

        MixdeckApp::MainWindow window (productName);
        auto& main = window.getMainComponent();
        ASSERT_TRUE (waitForConnection (main, true));
        if (c.warns)
        {
            ASSERT_TRUE (pumpUntil ([] { return countProductAlerts() > 0; }));
        }
        pumpFor (300);
        ASSERT_EQ (countProductAlerts(), c.warns ? 1 : 0);

        if (c.warns)
        {
            auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            ASSERT_NE (alert, nullptr);
            const auto buttons = apptest::alertButtons (*alert);
            ASSERT_EQ (buttons.size(), 1);
            EXPECT_EQ (buttons[0]->getButtonText(), "OK");
        }

        // Unplugging closes every modal component and stops the poll; the version is gone, so
        // nothing new is said.
        console.unplug();
        ASSERT_TRUE (waitForConnection (main, false));
        pumpFor (100);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}

TEST (ConsoleConnection, SetsTheConsoleClockOnceOnConnectionOnlyWithSyncTime)
{
    for (const bool syncTime : { true, false })
    {
        SCOPED_TRACE (syncTime ? "SyncTime on" : "SyncTime off");
        setSetting ("SyncTime", syncTime);
        sim::ConsoleSimulator console;
        ASSERT_TRUE (console.plug());

        MixdeckApp::MainWindow window (productName);
        ASSERT_TRUE (waitForConnection (window.getMainComponent(), true));

        // The first poll re-reads everything; the clock job was queued before it. Once the polls
        // ask the console for changes, every job of the connection has run.
        ASSERT_TRUE (pumpUntil ([&] { return countFrames (console, contentChangedCommand) >= 3; }));
        EXPECT_EQ (countFrames (console, dateTimeCommand), syncTime ? 1 : 0);
        EXPECT_EQ (console.clock().set, syncTime);
    }

    setSetting ("SyncTime", true);
}

TEST (ConsoleConnection, PollsEveryQuarterSecondAndStopsWhenUnplugged)
{
    sim::ConsoleSimulator console;
    ASSERT_TRUE (console.plug());
    MixdeckApp::MainWindow window (productName);
    auto& main = window.getMainComponent();
    ASSERT_TRUE (waitForConnection (main, true));
    ASSERT_TRUE (pumpUntil ([&] { return countFrames (console, contentChangedCommand) >= 1; }));

    // Eight intervals more, timed by the console as the polls arrive. The poll timer keeps its
    // beat when a tick comes late, so a busy machine lengthens the span only by the lateness of
    // its last poll and shortens it only by that of its first.
    const auto first = pollTimes (console).size() - 1;
    ASSERT_TRUE (pumpUntil ([&] { return pollTimes (console).size() >= first + 9; }, 30000));
    const auto span = pollTimes (console)[first + 8] - pollTimes (console)[first];
    EXPECT_GE (span, 7 * 250.0);
    EXPECT_LT (span, 12 * 250.0);

    // Pausing (as a long operation does) stops the polls; resuming asks for a full re-read.
    main.setPolling (false);
    ASSERT_TRUE (jobsDone());
    const int paused = countFrames (console, contentChangedCommand);
    pumpFor (600);
    EXPECT_EQ (countFrames (console, contentChangedCommand), paused);
    const auto resumedAt = console.commandLog().size();
    main.setPolling (true);
    ASSERT_TRUE (pumpUntil ([&] { return countFrames (console, contentChangedCommand) > paused; }));

    // The first poll after resuming re-reads every pad instead of asking for changes.
    std::set<int> padsRead;
    const auto log = console.commandLog();

    for (auto i = resumedAt; i < log.size() && log[i].command() != contentChangedCommand; ++i)
        if (! log[i].isDataBlock && log[i].command() == padNameCommand)
            padsRead.insert (log[i].argument (0));

    EXPECT_EQ (padsRead.size(), 64u);

    console.unplug();
    ASSERT_TRUE (waitForConnection (main, false));
    main.setPolling (true);
    EXPECT_FALSE (main.isPolling());
}

TEST (ConsoleConnection, FollowsTheDesktopThemeWithinOneTickOnlyWhileConnected)
{
    setDarkMode (false);
    setDesktopLightTheme ("1");
    setSetting ("Support Dark Mode", true);

    sim::ConsoleSimulator console;
    ASSERT_TRUE (console.plug());
    MixdeckApp::MainWindow window (productName);
    auto& main = window.getMainComponent();
    ASSERT_TRUE (waitForConnection (main, true));

    const auto* lookAndFeelBefore = &juce::Desktop::getInstance().getDefaultLookAndFeel();
    const juce::Colour darkLogo (0xffbfbfbf);
    EXPECT_EQ (countLogoPixels (main, darkLogo), 0);

    // The first poll tick after the desktop changed follows it: by the time the theme shows, that
    // tick's poll is the only one queued since. (The first poll re-reads everything instead of
    // asking for changes; it is over once a change query came.)
    ASSERT_TRUE (pumpUntil ([&] { return countFrames (console, contentChangedCommand) > 0; }));
    ASSERT_TRUE (jobsDone());
    const int polled = countFrames (console, contentChangedCommand);
    setDesktopLightTheme ("0");
    ASSERT_TRUE (pumpUntil ([] { return isDarkMode(); }));
    ASSERT_TRUE (jobsDone());
    EXPECT_EQ (countFrames (console, contentChangedCommand) - polled, 1);

    EXPECT_NE (&juce::Desktop::getInstance().getDefaultLookAndFeel(), lookAndFeelBefore);
    EXPECT_GT (countLogoPixels (main, darkLogo), 0);

    auto* bar = window.getMenuBarComponent();
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (argb (*bar, juce::TextButton::buttonColourId), 0xff282828u);
    EXPECT_EQ (argb (*bar, juce::TextButton::buttonOnColourId), 0xff1c1c1cu);
    EXPECT_EQ (argb (*bar, juce::TextButton::textColourOnId), 0xffdadadau);
    EXPECT_EQ (argb (*bar, juce::TextButton::textColourOffId), 0xffccccccu);

    // With the setting off nothing follows the desktop.
    setSetting ("Support Dark Mode", false);
    setDesktopLightTheme ("1");
    pumpFor (700);
    EXPECT_TRUE (isDarkMode());
    setSetting ("Support Dark Mode", true);
    ASSERT_TRUE (pumpUntil ([] { return ! isDarkMode(); }));
    EXPECT_EQ (argb (*bar, juce::TextButton::buttonOnColourId), 0xffb6b6b6u);

    // Without a console the theme stays until the poll runs again.
    console.unplug();
    ASSERT_TRUE (waitForConnection (main, false));
    setDesktopLightTheme ("0");
    pumpFor (700);
    EXPECT_FALSE (isDarkMode());

    ASSERT_TRUE (console.plug());
    ASSERT_TRUE (pumpUntil ([] { return isDarkMode(); }));

    setDesktopLightTheme ("1");
    ASSERT_TRUE (pumpUntil ([] { return ! isDarkMode(); }));
}

TEST (ConsoleConnection, RefusesToQuitDuringConsoleOperationsAndWhileADialogIsOpen)
{
    sim::ConsoleSimulator console;
    ASSERT_TRUE (console.plug());
    MixdeckApp::MainWindow window (productName);
    auto& main = window.getMainComponent();
    ASSERT_TRUE (waitForConnection (main, true));

    struct Case
    {
        const char* what;
        bool plugged, polling, dialogOpen, allowed;
    };

    const Case cases[] {
        { "connected and polled", true, true, false, true },
        { "connected, poll paused by an operation", true, false, false, false },
        { "connected and polled, a dialog open", true, true, true, false },
        { "connected, paused, a dialog open", true, false, true, false },
        { "unplugged", false, false, false, true },
        { "unplugged, a dialog open", false, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (! c.plugged && console.isPlugged())
        {
            console.unplug();
            ASSERT_TRUE (waitForConnection (main, false));
        }

        if (c.plugged)
            main.setPolling (c.polling);

        juce::Component dialog;
        if (c.dialogOpen)
            dialog.enterModalState (false);

        EXPECT_EQ (MixdeckApp::isQuitAllowed(), c.allowed);

        if (c.dialogOpen)
            dialog.exitModalState (0);

        pumpFor (20);
    }
}

TEST (ConsoleConnection, ClearsTheCurrentBankOnlyAfterTheUserSaysOK)
{
    constexpr int clearBankCommand = 19;
    sim::ConsoleSimulator console;
    ASSERT_TRUE (console.plug());
    MixdeckApp::MainWindow window (productName);
    auto& main = window.getMainComponent();
    ASSERT_TRUE (waitForConnection (main, true));
    currentBank = 2;

    {
        apptest::AlertAnswerer cancel (1);
        main.getMenuBar().menuItemSelected (MenuBar::clearCurrentBankItem, 0);
        EXPECT_TRUE (cancel.hasAnswered());
    }
    pumpFor (500);
    EXPECT_EQ (countFrames (console, clearBankCommand), 0);

    {
        apptest::AlertAnswerer ok (0);
        main.getMenuBar().menuItemSelected (MenuBar::clearCurrentBankItem, 0);
        EXPECT_TRUE (ok.hasAnswered());
    }
    ASSERT_TRUE (pumpUntil ([&] { return countFrames (console, clearBankCommand) == 1; }, 5000));

    for (const auto& entry : console.commandLog())
    {
        if (! entry.isDataBlock && entry.command() == clearBankCommand)
        {
            EXPECT_EQ (entry.argument (0), 2);
        }
    }

    // The poll was paused around the clearing and runs again.
    EXPECT_TRUE (pumpUntil ([&] { return main.isPolling(); }));
    currentBank = 0;
}
