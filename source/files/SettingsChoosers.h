#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the console settings dialogs ask of the user: the file choosers and the messages. Tests
    replace them. */
struct SettingsChoosers
{
    /** Starting at initialFile, for a "*.hvxsettings" file to save (warning before overwriting):
        the chosen file, always with the extension, or an empty File when cancelled. */
    std::function<juce::File (const juce::File& initialFile)> chooseSettingsToSave;

    /** Starting in folder, for a "*.hvxsettings" file to open: the chosen file, or an empty File
        when cancelled. */
    std::function<juce::File (const juce::File& folder)> chooseSettingsToOpen;

    /** Tells the user why a file was refused. */
    std::function<void (const juce::String& message)> showMessage;

    /** Native choosers titled with the product name; messages in a box once no transfer's progress
        window is on screen. */
    static SettingsChoosers nativeChoosers();

    /** Replaces the choosers (message thread); the default is nativeChoosers(). */
    static void set (SettingsChoosers choosers);
    static const SettingsChoosers& get();
};
