#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The file choosers of the console settings dialogs. Tests replace them. */
struct SettingsChoosers
{
    /** Starting at initialFile, for a "*.hvxsettings" file to save (warning before overwriting):
        the chosen file, always with the extension, or an empty File when cancelled. */
    std::function<juce::File (const juce::File& initialFile)> chooseSettingsToSave;

    /** Starting in folder, for a "*.hvxsettings" file to open: the chosen file, or an empty File
        when cancelled. */
    std::function<juce::File (const juce::File& folder)> chooseSettingsToOpen;

    /** Native choosers titled with the product name. */
    static SettingsChoosers nativeChoosers();

    /** Replaces the choosers (message thread); the default is nativeChoosers(). */
    static void set (SettingsChoosers choosers);
    static const SettingsChoosers& get();
};
