#pragma once

#include "files/PodcastRecord.h"

#include <functional>

namespace AudioUtils
{
/** The export of a recording as the user starts it from the recordings page: the console poll is
    paused, a save chooser asks for the base name of the track files, the export runs behind the
    progress window, a failure is told in an error box, and the poll resumes.

    The chooser and the box are seams, so that tests can answer them; the program uses the
    framework's native chooser and a message box that stays until the user closes it. */
class RecordingDownload
{
public:
    /** Given the file the chooser starts at, the chosen file, or an empty File when cancelled. */
    using ChooseFile = std::function<juce::File (const juce::File& initialFile)>;

    /** Shows an error text to the user. */
    using ShowError = std::function<void (const juce::String& message)>;

    /** Pauses (false) or resumes (true) the console poll. */
    using SetPolling = std::function<void (bool on)>;

    /** Message thread. Returns whether track files were written. */
    static bool run (const PodcastRecord& recording, const SetPolling& setPolling,
                     const ChooseFile& chooseFile = chooseWithNativeDialog,
                     const ShowError& showError = showErrorBox);

    /** The framework's native save chooser ("*.wav", no overwrite warning) titled with the product name. */
    static juce::File chooseWithNativeDialog (const juce::File& initialFile);

    /** A LastingMessageBox: it stays until the user closes it. */
    static void showErrorBox (const juce::String& message);
};
}
