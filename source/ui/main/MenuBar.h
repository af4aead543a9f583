#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The main window's menu bar: "File" (console-wide operations and two settings) and "About".
    Menus are built afresh each time they open, from the connection state and the settings. */
class MenuBar : public juce::MenuBarModel
{
public:
    enum FileItem
    {
        clearCurrentBankItem = 1,
        saveShowItem = 2,
        loadShowItem = 3,
        restoreFactorySoundsItem = 4,
        saveSettingsItem = 5,
        loadSettingsItem = 6,
        syncTimeItem = 7,
        deleteSoundsCacheItem = 8,
        smallWindowItem = 10
    };

    explicit MenuBar (MainComponent& owner);
    ~MenuBar() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** Opens the About dialog; it returns at once and the dialog deletes itself when closed. */
    static void showAboutBox();

private:
    MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
