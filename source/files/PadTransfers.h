#pragma once

#include "device/ConsoleOutcome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ConsoleSession;
class PodcastComms;

namespace AudioUtils
{
/** The message-thread entry points that move pad sounds between the computer and the console:
    each transfer runs on its own thread behind the modal progress window, and failures are told
    in error boxes. PodcastComms forwards its transferFilesToPads, downloadPadSound,
    choosePadAudioFiles and savePadSoundAs here.

    The file choosers and the error boxes go through Dialogs, which tests replace. */
class PadTransfers
{
public:
    /** Told when one file was sent to a pad (PodcastComms passes its listeners' callback). */
    using PadSoundTransferred = std::function<void (const juce::File& file, int pad)>;

    struct Dialogs
    {
        /** Starting in folder, with the wildcard patterns: the chosen files in order, none when
            cancelled. */
        std::function<juce::Array<juce::File> (const juce::File& folder, const juce::String& patterns)> chooseFilesToOpen;

        /** Starting at initialFile, for a "*.wav" file (warning before overwriting): the chosen file,
            always with the extension, or an empty File when cancelled. */
        std::function<juce::File (const juce::File& initialFile)> chooseFileToSave;

        /** Tells the user of a failure. */
        std::function<void (const juce::String& message)> showError;
    };

    /** The framework's native choosers titled with the product name, and showErrorAfterTransfers. */
    static Dialogs nativeDialogs();

    /** Replaces the dialogs (message thread); the default is nativeDialogs(). */
    static void setDialogs (Dialogs dialogs);
    static const Dialogs& getDialogs();

    /** Sends the files to consecutive pads of startPad's bank, at most up to maxPads pads into the
        bank. Entries that name no existing file ("Not Found") use up their pad all the same.
        "Not enough memory to transfer the file" stops the list; the other errors (a sound the
        converter cannot handle among them, told with why) skip one file. A console that is not
        connected through session's connection (it went away, even if it is back) or stops answering
        stops the list with one message; for one that stops answering the jobs still queued are
        dropped as well. What stopped the list, the rest of which was not sent: cancelled (the
        user), consoleGone or consoleSilent (told already); whole when neither the user nor the
        console stopped it. */
    static ConsoleOutcome transferFilesToPads (PodcastComms& comms, const juce::StringArray& files, int startPad,
                                               int maxPads, const PadSoundTransferred& padSoundTransferred,
                                               const ConsoleSession& session);

    /** Copies the pad's sound into target, which must exist (nothing happens otherwise). A
        cancelled download makes the console end its stream before this returns. A console that
        goes away is told as such, not as a cancel. False only when the user cancelled. */
    static bool downloadPadSound (PodcastComms& comms, const juce::File& target, int pad);

    enum class ReadResult { copied, failed, cancelled };

    /** As downloadPadSound, but a failed read (one cut short by the console's going among them)
        is only returned, not told: a caller that can explain it better (a console gone rather than
        a sound lost) tells it once itself. */
    static ReadResult readPadSound (PodcastComms& comms, const juce::File& target, int pad);

    /** Lets the user choose audio files and sends them to pad and the pads after it in its bank.
        A console that went away while the user chose, even if it is back, gets none of them. */
    static void choosePadAudioFiles (PodcastComms& comms, int pad, const PadSoundTransferred& padSoundTransferred);

    /** Lets the user choose a WAV file, named after the pad, and copies the pad's sound into it.
        Nothing is read from a console that went away while the user chose, even if it is back. */
    static void savePadSoundAs (PodcastComms& comms, int pad);

    /** An asynchronous message box (product name, one "OK", no icon), shown once no transfer's
        progress window is on screen: a transfer starting next in a batch would dismiss it. */
    static void showErrorAfterTransfers (const juce::String& message);

    /** The pad's name as a file name: \ / : * ? | < > " become "_". */
    static juce::String fileNameForPad (const juce::String& padName);
};
}
