#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the show functions ask of the user: the file choosers and the messages. Tests replace
    them. */
struct ShowDialogs
{
    /** Starting at initialFile, for a "*.hvxshow" file to save (warning before overwriting): the
        chosen file, always with the extension, or an empty File when cancelled. */
    std::function<juce::File (const juce::File& initialFile)> chooseShowToSave;

    /** Starting in folder, for a "*.hvxshow" file to open: the chosen file, or an empty File when
        cancelled. */
    std::function<juce::File (const juce::File& folder)> chooseShowToOpen;

    /** Tells the user something went wrong. */
    std::function<void (const juce::String& message)> showMessage;

    /** Native choosers titled with the product name; messages in a box once no transfer's progress
        window is on screen. */
    static ShowDialogs nativeDialogs();

    /** Replaces the dialogs (message thread); the default is nativeDialogs(). */
    static void set (ShowDialogs dialogs);
    static const ShowDialogs& get();
};
