/*
 * Checks the main window. It checks the pixel layout in the normal and small sizes, switching size
 * through the File menu, starting in the size the stored setting gives, and quick page switches
 * leaving one page shown. It also checks the tooltip window following its setting, the menu
 * contents with console items greyed while no console is plugged in, the time-sync toggle, and
 * about boxes. Each test builds its own MainWindow after setting what it reads at construction,
 * and most tests put back the settings they change so later tests start alike.
 */
#include "AppTestSupport.h"
#include "MenuItems.h"

#include "files/Constants.h"
#include "files/Settings.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/AboutBox.h"
#include "ui/main/MainWindow.h"

#include <gtest/gtest.h>

using apptest::findMenuItem;
using apptest::pumpFor;
using apptest::pumpUntil;
using apptest::setSetting;
using juce::Rectangle;

namespace
{
// Expected size of the main component and the bounds, as getBounds reports them, of its four
// checked children.
struct Layout
{
    int width, height;
    Rectangle<int> logo, selector, soundboard, recordings;
};

// In the normal size the soundboard page runs from y 150 for 640 px, to the 790 bottom, and the
// recordings page sits inside it: 4 px in on each side (4 + 312 + 4 = 320) and 8 px down (158).
// The small size keeps the same scheme: 122 + 498 = 620.
const Layout normalLayout { 320, 790, { 16, 16, 288, 78 }, { 10, 108, 300, 40 }, { 0, 150, 320, 640 }, { 4, 158, 312, 624 } };
const Layout smallLayout { 280, 620, { 16, 16, 248, 54 }, { 10, 84, 261, 37 }, { 0, 122, 280, 498 }, { 4, 130, 272, 482 } };

// Besides the children, checks that the window matches its content, with only menuBarHeight added
// to the height.
void expectLayout (MixdeckApp::MainWindow& window, const Layout& expected)
{
    auto& main = window.getMainComponent();
    EXPECT_EQ (main.getWidth(), expected.width);
    EXPECT_EQ (main.getHeight(), expected.height);
    EXPECT_EQ (main.getLogoButton().getBounds(), expected.logo);
    EXPECT_EQ (main.getPageSelector().getBounds(), expected.selector);
    EXPECT_EQ (main.getSoundboardPage().getBounds(), expected.soundboard);
    EXPECT_EQ (main.getRecordingsPage().getBounds(), expected.recordings);

    // The window follows its content, with the menu bar above it.
    EXPECT_EQ (window.getWidth(), expected.width);
    EXPECT_EQ (window.getHeight(), expected.height + MixdeckApp::MainWindow::menuBarHeight);
}
}

// The setting is forced off before the window exists, because the window takes its starting size
// from it.
TEST (MainComponent, LaysOutBothWindowSizesAndSwitchesThemThroughTheMenu)
{
    setSetting ("Small Window Mode", false);
    MixdeckApp::MainWindow window (productName);
    auto& menu = window.getMainComponent().getMenuBar();

    {
        SCOPED_TRACE ("normal size at start");
        expectLayout (window, normalLayout);
    }

    // The menu model is called directly with the File menu's top-level index 0, so no popup is
    // involved; each call flips the setting, the tick and the layout together.
    menu.menuItemSelected (MenuBar::smallWindowItem, 0);
    {
        SCOPED_TRACE ("small window chosen");
        EXPECT_TRUE (Settings::getInstance()->getSmallWindowMode());
        EXPECT_TRUE (findMenuItem (menu.getMenuForIndex (0, "File"), MenuBar::smallWindowItem)->isTicked);
        expectLayout (window, smallLayout);
    }

    menu.menuItemSelected (MenuBar::smallWindowItem, 0);
    {
        SCOPED_TRACE ("chosen again");
        EXPECT_FALSE (Settings::getInstance()->getSmallWindowMode());
        EXPECT_FALSE (findMenuItem (menu.getMenuForIndex (0, "File"), MenuBar::smallWindowItem)->isTicked);
        expectLayout (window, normalLayout);
    }
}

// The small size here comes from the stored setting alone; it is put back afterwards so later
// windows open in the normal size.
TEST (MainComponent, StartsInTheStoredWindowSize)
{
    setSetting ("Small Window Mode", true);
    MixdeckApp::MainWindow window (productName);
    expectLayout (window, smallLayout);
    setSetting ("Small Window Mode", false);
}

// Before any switch both pages report visible.
TEST (MainComponent, QuickPageSwitchesLeaveExactlyOnePageShown)
{
    MixdeckApp::MainWindow window (productName);
    auto& main = window.getMainComponent();
    auto& sounds = main.getSoundboardPage();
    auto& podcasts = main.getRecordingsPage();

    EXPECT_TRUE (sounds.isVisible());
    EXPECT_TRUE (podcasts.isVisible());

    // Each page is hidden behind its image while that fades (100 ms); a page that ends visible
    // shows once its fade is over, and the other fade is long over 400 ms later.
    main.segmentChanged (&main.getPageSelector(), 1);
    // Switching away and straight back, before the first fade ends, must still end with only the
    // soundboard page shown at full alpha.
    main.segmentChanged (&main.getPageSelector(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return sounds.isVisible(); }));
    pumpFor (400);
    EXPECT_TRUE (sounds.isVisible());
    EXPECT_FLOAT_EQ (sounds.getAlpha(), 1.0f);
    EXPECT_FALSE (podcasts.isVisible());

    main.segmentChanged (&main.getPageSelector(), 1);
    EXPECT_TRUE (pumpUntil ([&] { return podcasts.isVisible(); }));
    pumpFor (400);
    EXPECT_FALSE (sounds.isVisible());
    EXPECT_TRUE (podcasts.isVisible());
    EXPECT_FLOAT_EQ (podcasts.getAlpha(), 1.0f);
    // The shown page must end back in its layout bounds once the fade is over.
    EXPECT_EQ (podcasts.getBounds(), normalLayout.recordings);
}

// A fresh window per value, since the tooltip window is taken from the window as built; it is null
// when tooltips are off.
TEST (MainComponent, ShowsTooltipsByTheSetting)
{
    for (const bool enabled : { true, false })
    {
        setSetting ("Use Tooltips", enabled);
        MixdeckApp::MainWindow window (productName);
        auto* tooltips = window.getMainComponent().getTooltipWindow();
        ASSERT_EQ (tooltips != nullptr, enabled);

        if (tooltips != nullptr)
        {
            EXPECT_TRUE (tooltips->isAlwaysOnTop());
        }
    }

    // Restores the default so other tests build windows with tooltips.
    setSetting ("Use Tooltips", true);
}

// Index 2 lies past the two menus and must give an empty menu. With no console connected, only the
// time-sync and small-window items stay enabled.
TEST (MenuBar, OffersItsMenusWithConsoleItemsGreyedWhileNoConsoleIsThere)
{
    MixdeckApp::MainWindow window (productName);
    auto& menu = window.getMainComponent().getMenuBar();

    EXPECT_EQ (menu.getMenuBarNames(), juce::StringArray ({ "File", "About" }));

    const auto about = menu.getMenuForIndex (1, "About");
    EXPECT_EQ (about.getNumItems(), 1);
    EXPECT_EQ (findMenuItem (about, 1)->text, "About Halvex Pro");
    EXPECT_EQ (menu.getMenuForIndex (2, {}).getNumItems(), 0);

    const auto file = menu.getMenuForIndex (0, "File");

    struct Expected
    {
        int id;
        const char* text;
        bool enabled;
    };

    const Expected items[] {
        { MenuBar::clearCurrentBankItem, "Clear Current Bank", false },
        { MenuBar::saveShowItem, "Save Show...", false },
        { MenuBar::loadShowItem, "Load Show...", false },
        { MenuBar::restoreFactorySoundsItem, "Restore Factory Sounds", false },
        { MenuBar::saveSettingsItem, "Save Settings...", false },
        { MenuBar::loadSettingsItem, "Load Settings...", false },
        { MenuBar::syncTimeItem, "Automatically Sync Time To Computer", true },
        { MenuBar::deleteSoundsCacheItem, "Delete Sounds Cache", false },
        { MenuBar::smallWindowItem, "Small Window", true },
    };

    for (const auto& expected : items)
    {
        SCOPED_TRACE (expected.text);
        const auto item = findMenuItem (file, expected.id);
        ASSERT_TRUE (item.has_value());
        EXPECT_EQ (item->text, expected.text);
        EXPECT_EQ (item->isEnabled, expected.enabled);
    }
}

// SyncTime is set on first so the first toggle must turn it off and clear the tick.
TEST (MenuBar, TogglesTimeSyncAndOpensOneAboutBoxPerChoice)
{
    MixdeckApp::MainWindow window (productName);
    auto& menu = window.getMainComponent().getMenuBar();

    setSetting ("SyncTime", true);
    menu.menuItemSelected (MenuBar::syncTimeItem, 0);
    EXPECT_FALSE (Settings::getInstance()->getSyncTime());
    EXPECT_FALSE (findMenuItem (menu.getMenuForIndex (0, "File"), MenuBar::syncTimeItem)->isTicked);
    menu.menuItemSelected (MenuBar::syncTimeItem, 0);
    EXPECT_TRUE (Settings::getInstance()->getSyncTime());

    auto* modal = juce::ModalComponentManager::getInstance();
    // Two choices made under the About menu's top-level index; the test expects one modal box for
    // each.
    menu.menuItemSelected (1, 1);
    menu.menuItemSelected (7, 1);
    pumpUntil ([&] { return modal->getNumModalComponents() >= 2; });
    // The extra wait checks that no third box turns up after the two.
    pumpFor (100);
    ASSERT_EQ (modal->getNumModalComponents(), 2);

    // Index 0 of the modal manager is the topmost, most recently entered component.
    auto* dialog = dynamic_cast<juce::DialogWindow*> (modal->getModalComponent (0));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), productName);
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colours::white);

    // The box keeps its own size and layout inside the native frame.
    auto* box = dynamic_cast<AboutBox*> (dialog->getContentComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 0, 260, 230));
    EXPECT_EQ (box->getLogoButton().getBounds(), juce::Rectangle<int> (16, 32, 228, 60));
    EXPECT_EQ (dialog->getLocalBounds(), box->getBounds());

    // Escape closes the box on top.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pumpUntil ([&] { return modal->getNumModalComponents() <= 1; });
    EXPECT_EQ (modal->getNumModalComponents(), 1);

    // Closes the remaining box and lets it go, so no modal component is left for the next test.
    modal->cancelAllModalComponents();
    pumpFor (100);
}
