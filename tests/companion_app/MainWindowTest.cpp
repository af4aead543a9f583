/*
 * Checks how the app picks its start-up theme from the dark-mode setting and the desktop's
 * light-theme value, and how the main window looks, sizes itself and stores and restores its
 * position. The shared helpers set settings, fake the desktop value and pump the message loop.
 * Each table of cases runs in a loop under SCOPED_TRACE, so a failure names its case. Tests that
 * change the theme or the desktop value set them back at the end, so later tests start in light
 * mode.
 */
#include "AppTestSupport.h"

#include "files/Constants.h"
#include "files/Settings.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/MainWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

using apptest::pumpUntil;
using apptest::setDesktopLightTheme;
using apptest::setSetting;

TEST (MixdeckApp, TakesTheDesktopThemeAtStartUpWhenTheSettingAllows)
{
    // One start-up scenario: the stored setting, the desktop's light-theme value as text, and
    // whether dark mode must follow.
    struct Case
    {
        const char* what;
        bool supportDarkMode;
        const char* desktopValue;   // nullptr: the value is missing
        bool dark;
    };

    // A value of "1" means light, so it gives light mode, and a missing value also gives light.
    // "0" gives dark, and so does a non-numeric value. With the setting off, the desktop value is
    // ignored.
    const Case cases[] {
        { "value 0: dark", true, "0", true },
        { "value 1: light", true, "1", false },
        { "value missing: light", true, nullptr, false },
        { "value of another type: dark", true, "nope", true },
        { "setting off: light whatever the desktop says", false, "0", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts in light mode, so an expected dark result can only come from
        // takeDesktopDarkMode and not from the previous case.
        setDarkMode (false);
        setSetting ("Support Dark Mode", c.supportDarkMode);
        setDesktopLightTheme (c.desktopValue);
        MixdeckApp::takeDesktopDarkMode();
        EXPECT_EQ (isDarkMode(), c.dark);
    }

    // Puts back light mode, the setting on and a light desktop, so later tests do not inherit this
    // test's last case.
    setDarkMode (false);
    setSetting ("Support Dark Mode", true);
    setDesktopLightTheme ("1");
}

TEST (MainWindow, IsAFixedNativeWindowWithTheMenuBarInTheThemesColours)
{
    // The expected ARGB values of the menu bar's four TextButton colour ids for one theme.
    struct Case
    {
        bool dark;
        juce::uint32 bar, openItem, openText, text;
    };

    // The light row comes first, then the dark row. Each value is compared exactly through
    // getARGB, so a changed theme colour must be changed here too.
    const Case cases[] {
        { false, 0xffffffff, 0xffd4d4d4, 0xff757677, 0xff3f4041 },
        { true, 0xff282828, 0xff212121, 0xffdadada, 0xffcccccc },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dark ? "dark" : "light");
        setDarkMode (c.dark);
        // Built after setDarkMode, so the window and its menu bar take the theme chosen for this
        // case.
        MixdeckApp::MainWindow window (productName);

        EXPECT_EQ (window.getName(), "Halvex Pro");
        EXPECT_TRUE (window.isUsingNativeTitleBar());
        EXPECT_FALSE (window.isResizable());
        EXPECT_TRUE (window.isVisible());
        // Masks the style flags with the maximise bit; zero means the native title bar offers no
        // maximise button.
        EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMaximiseButton, 0);
        // The full height is the 790-pixel content plus the 24-pixel menu bar checked below, 814
        // in all.
        EXPECT_EQ (window.getHeight(), 790 + 24);

        auto* bar = window.getMenuBarComponent();
        ASSERT_NE (bar, nullptr);
        EXPECT_EQ (bar->getHeight(), 24);
        EXPECT_EQ (bar->findColour (juce::TextButton::buttonColourId).getARGB(), c.bar);
        EXPECT_EQ (bar->findColour (juce::TextButton::buttonOnColourId).getARGB(), c.openItem);
        EXPECT_EQ (bar->findColour (juce::TextButton::textColourOnId).getARGB(), c.openText);
        EXPECT_EQ (bar->findColour (juce::TextButton::textColourOffId).getARGB(), c.text);
    }

    setDarkMode (false);
}

TEST (MainWindow, AcceptsAStoredStateOnlyForItsOwnSize)
{
    // A stored window-state string and whether isUsableWindowState accepts it for content of 320
    // by 790.
    struct Case
    {
        const char* state;
        bool usable;
    };

    // The state is read as x, y, width and height. For 320 by 790 content the window must be 320
    // wide and 814 high. Extra tokens after the four are allowed, and commas, semicolons and tabs
    // separate like spaces. Fewer than four numbers, an empty string or a leading "fs" are
    // refused.
    const Case cases[] {
        { "100 120 320 814", true },
        { "100 120 320 814 frame 30 1 1 1", true },
        { "100,120;320\t814", true },
        { "100 120 320 790", false },   // the content's height: the menu bar is missing
        { "100 120 280 644", false },   // the small window's size
        { "100 120 320", false },
        { "", false },
        { "fs 100 120 320 814", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MixdeckApp::MainWindow::isUsableWindowState (c.state, 320, 790), c.usable) << c.state;
}

TEST (MainWindow, StoresItsPositionAtCloseAndRestoresItWhenItFits)
{
    // This is the real settings singleton, so WinPos is removed first to start with no stored
    // position.
    auto& settings = Settings::getInstance()->getUserSettings();
    settings.removeValue ("WinPos");

    // Never moved: the position is written all the same.
    std::make_unique<MixdeckApp::MainWindow> (productName).reset();
    // Tokens are split on whitespace with no quote handling. Index 2 and 3 are the width and
    // height, 320 by 814 for a window that was never resized.
    const auto stored = juce::StringArray::fromTokens (settings.getValue ("WinPos"), false);
    ASSERT_GE (stored.size(), 4);
    EXPECT_EQ (stored[2], "320");
    EXPECT_EQ (stored[3], "814");

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // Where a refused state puts the window: the centre of the primary display's user area minus
    // half the 320-pixel width.
    const int centredX = display->userArea.getCentreX() - 160;

    // A state of the window's own size, 320 by 814, is usable, so the window should open near 100,
    // 120.
    settings.setValue ("WinPos", "100 120 320 814");
    {
        // The window manager places a new window in its own time on a busy machine.
        MixdeckApp::MainWindow window (productName);
        // Waits up to 10 seconds for the window to arrive. The 40- and 60-pixel margins allow for
        // the frame and the window manager's placement.
        pumpUntil ([&] { return std::abs (window.getScreenX() - 100) <= 40 && std::abs (window.getScreenY() - 120) <= 60; }, 10000);
        EXPECT_NEAR (window.getScreenX(), 100, 40);
        EXPECT_NEAR (window.getScreenY(), 120, 60);
    }

    // A height of 500 does not match 814, so the state is refused and the window is centred
    // horizontally instead.
    settings.setValue ("WinPos", "100 120 320 500");
    {
        MixdeckApp::MainWindow window (productName);
        pumpUntil ([&] { return std::abs (window.getScreenX() - centredX) <= 40; }, 10000);
        EXPECT_NEAR (window.getScreenX(), centredX, 40);
    }
}
