#include "ui/main/MenuBar.h"

#include "device/CurrentBank.h"
#include "device/DeviceManager.h"
#include "files/Constants.h"
#include "files/FactorySounds.h"
#include "files/Settings.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/AboutBox.h"
#include "ui/main/MainComponent.h"

namespace
{
// A synchronous OK/Cancel question; only "OK" goes on.
bool confirm (const juce::String& question)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, productName, TRANS (question),
                                               TRANS ("OK"), TRANS ("Cancel"), nullptr, nullptr);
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
    const bool consoleReady = deviceManager->isConnected() && ! deviceManager->getDevice().isAlternateIdentity();
    auto* settings = Settings::getInstance();

    // Shows, console settings files, the sounds cache and the factory sounds are not part of this
    // build yet: their items stay greyed out rather than offer something that does nothing.
    menu.addItem (clearCurrentBankItem, "Clear Current Bank", consoleReady);
    menu.addSeparator();
    menu.addItem (saveShowItem, "Save Show...", false);
    menu.addItem (loadShowItem, "Load Show...", false);
    menu.addSeparator();
    menu.addItem (restoreFactorySoundsItem, "Restore Factory Sounds", false);
    menu.addSeparator();

    juce::PopupMenu advanced;
    advanced.addItem (saveSettingsItem, "Save Settings...", false);
    advanced.addItem (loadSettingsItem, "Load Settings...", false);
    advanced.addSeparator();
    advanced.addItem (syncTimeItem, "Automatically Sync Time To Computer", true, settings->getSyncTime());
    advanced.addSeparator();
    advanced.addItem (deleteSoundsCacheItem, "Delete Sounds Cache", false);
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
    // the native one, which then leaves the content that much larger: give it its own size back.
    if (auto* dialog = options.launchAsync())
    {
        dialog->setContentComponentSize (AboutBox::width, AboutBox::height);
        dialog->centreWithSize (dialog->getWidth(), dialog->getHeight());
    }
}
