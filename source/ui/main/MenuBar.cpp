#include "ui/main/MenuBar.h"

#include "device/ConsoleSession.h"
#include "device/CurrentBank.h"
#include "device/DeviceManager.h"
#include "files/ConsoleSettingsDialogs.h"
#include "files/Constants.h"
#include "files/FactorySounds.h"
#include "files/Settings.h"
#include "files/ShowFile.h"
#include "files/SoundsCache.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/AboutBox.h"
#include "ui/main/MainComponent.h"

namespace
{
// A synchronous OK/Cancel question; only "OK" goes on. Unplugging the console dismisses the box
// (see MainComponent); a console that went away while the box was open is never acted on, even
// when it came back before the answer.
bool confirm (const juce::String& question)
{
    const ConsoleSession session;
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, productName, TRANS (question),
                                               TRANS ("OK"), TRANS ("Cancel"), nullptr, nullptr)
        && session.isCurrent();
}

void toggleSetting (const juce::String& key, bool currentValue)
{
    Settings::getInstance()->getUserSettings().setValue (key, ! currentValue);
}
}

MenuBar::MenuBar (MainComponent& ownerComponent)
    : owner (ownerComponent)
{
}

MenuBar::~MenuBar() = default;

juce::StringArray MenuBar::getMenuBarNames()
{
    return { "File", "About" };
}

juce::PopupMenu MenuBar::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (topLevelMenuIndex == 1)
    {
        menu.addItem (1, aboutBoxTitle);
        return menu;
    }

    if (topLevelMenuIndex != 0)
        return menu;

    auto* deviceManager = DeviceManager::getInstance();
    // The console's second identity takes none of the console commands; the sounds cache lies on
    // the computer, so any identity will do for it.
    const bool connected = deviceManager->isConnected();
    const bool consoleReady = connected && ! deviceManager->getDevice().isAlternateIdentity();
    auto* settings = Settings::getInstance();

    menu.addItem (clearCurrentBankItem, "Clear Current Bank", consoleReady);
    menu.addSeparator();
    menu.addItem (saveShowItem, "Save Show...", consoleReady);
    menu.addItem (loadShowItem, "Load Show...", consoleReady);
    menu.addSeparator();
    menu.addItem (restoreFactorySoundsItem, "Restore Factory Sounds", consoleReady);
    menu.addSeparator();

    juce::PopupMenu advanced;
    advanced.addItem (saveSettingsItem, "Save Settings...", consoleReady);
    advanced.addItem (loadSettingsItem, "Load Settings...", consoleReady);
    advanced.addSeparator();
    advanced.addItem (syncTimeItem, "Automatically Sync Time To Computer", true, settings->getSyncTime());
    advanced.addSeparator();
    advanced.addItem (deleteSoundsCacheItem, "Delete Sounds Cache", connected);
    menu.addSubMenu ("Advanced", advanced, true);

    menu.addSeparator();
    menu.addItem (smallWindowItem, "Small Window", true, settings->getSmallWindowMode());
    return menu;
}

void MenuBar::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex == 1 || topLevelMenuIndex == -1)
    {
        showAboutBox();
        return;
    }

    if (topLevelMenuIndex != 0)
        return;

    auto* settings = Settings::getInstance();

    switch (menuItemID)
    {
        case clearCurrentBankItem:
            if (confirm ("Are you sure you want to clear all sounds on the bank?"))
                clearBank (currentBank);
            break;

        case saveShowItem:
            saveShow();
            break;

        case loadShowItem:
            loadShowDialog();
            break;

        case restoreFactorySoundsItem:
            if (confirm ("Are you sure you want to restore the factory sounds?"))
                restoreFactorySounds();
            break;

        case saveSettingsItem:
            saveSettingsDialog();
            break;

        case loadSettingsItem:
            loadSettingsDialog();
            break;

        case deleteSoundsCacheItem:
            deleteSoundsCache();
            break;

        case syncTimeItem:
            toggleSetting ("SyncTime", settings->getSyncTime());
            break;

        case smallWindowItem:
            toggleSetting ("Small Window Mode", settings->getSmallWindowMode());
            owner.applyWindowSize();
            break;

        default:
            break;
    }
}

void MenuBar::showAboutBox()
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = productName;
    options.dialogBackgroundColour = isDarkMode() ? juce::Colour (0xff282828) : juce::Colours::white;
    options.content.setOwned (new AboutBox());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // The dialog sizes itself around its content for the framework's own title bar before it takes
    // the native one, which then leaves the content that much larger. Its window is made again at
    // the content's own size before it is shown: resizing a window the window manager has already
    // been told of is a request the manager may answer late, after the framework has read the old
    // size back from the window, and that size would then stay.
    if (auto* dialog = options.create())
    {
        dialog->removeFromDesktop();
        dialog->setContentComponentSize (AboutBox::width, AboutBox::height);
        dialog->centreWithSize (dialog->getWidth(), dialog->getHeight());
        dialog->addToDesktop();
        dialog->enterModalState (true, nullptr, true);
    }
}
