/*
 * Keeps one process-wide pair of functions that choose a settings file to save or open. They start
 * as the framework's choosers for the "hvxsettings" extension. set replaces the pair on the
 * message thread, and get hands back the current one.
 */
#include "files/SettingsChoosers.h"

#include "files/Constants.h"
#include "files/SaveFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr const char* settingsExtension = "hvxsettings";

SettingsChoosers& currentChoosers()
{
    // Built on the first call to set or get.
    static SettingsChoosers choosers = SettingsChoosers::nativeChoosers();
    return choosers;
}
}

SettingsChoosers SettingsChoosers::nativeChoosers()
{
    SettingsChoosers choosers;

    choosers.chooseSettingsToSave = [] (const juce::File& initialFile)
    {
        return SaveFileChooser::browse (initialFile, settingsExtension, true);
    };

    choosers.chooseSettingsToOpen = [] (const juce::File& folder)
    {
        juce::FileChooser chooser (productName, folder, juce::String ("*.") + settingsExtension, true);
        // An empty File when the user cancels.
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    };

    return choosers;
}

void SettingsChoosers::set (SettingsChoosers choosers)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentChoosers() = std::move (choosers);
}

const SettingsChoosers& SettingsChoosers::get()
{
    return currentChoosers();
}
