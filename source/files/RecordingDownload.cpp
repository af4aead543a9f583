/*
 * Runs a user-started export of one recording on the message thread. It pauses the poll, then asks
 * the chooser for a file, starting in the last save folder or the documents folder. It then runs
 * the deinterleave thread into the chosen file's folder, using the file's base name. It reports a
 * failed result through the error callback and resumes the poll.
 */
#include "files/RecordingDownload.h"

#include "files/DeinterleavePodcastThread.h"
#include "files/LastingMessageBox.h"
#include "files/SaveFileChooser.h"
#include "files/Settings.h"

namespace AudioUtils
{
namespace
{
// The failures with a specific cause get their own text; none and failed fall through to the
// generic message.
juce::String errorText (ExportFailure failure)
{
    switch (failure)
    {
        case ExportFailure::namesSource:
            return "Error downloading podcast - the track files would replace the recording itself. Choose another name or folder.";
        case ExportFailure::sourceChanged:
            return "Error downloading podcast - the recording on the card has changed since it was listed.";
        case ExportFailure::sourceGone:
            return "Error downloading podcast - the recording can no longer be reached. Was the card removed?";
        case ExportFailure::none:
        case ExportFailure::failed:
            break;
    }
    return "Error downloading podcast";
}
}

bool RecordingDownload::run (const PodcastRecord& recording, const SetPolling& setPolling,
                             const ChooseFile& chooseFile, const ShowError& showError)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setPolling (false);

    auto folder = Settings::getInstance()->getLastSavePosition();
    // A saved folder that was removed or never set falls back to the common documents folder.
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);

    bool written = false;
    // The title starts the chooser as a name in that folder, never as a path of its own.
    const auto chosen = SaveFileChooser::withExtension (
        chooseFile (folder.getChildFile (recording.title.replaceCharacters ("\\/:*?|<>\"", "_________"))), "wav");
    // An empty File means the chooser was cancelled: nothing is written and no error is shown.
    if (chosen != juce::File())
    {
        const auto destination = chosen.getParentDirectory();
        // Only the folder is remembered, so the next export starts there.
        Settings::getInstance()->setLastSavePosition (destination);

        auto thread = std::make_unique<DeinterleavePodcastThread> (destination, recording,
                                                                  chosen.getFileNameWithoutExtension());
        const bool completed = thread->runThread();
        written = completed && thread->getResult();
        // An error box appears only when the thread completed with a false result; a run that did
        // not complete returns false silently.
        if (completed && ! thread->getResult())
            showError (errorText (thread->getFailure()));
    }

    // Reached on every path, so the poll always resumes after being paused.
    setPolling (true);
    return written;
}

juce::File RecordingDownload::chooseWithNativeDialog (const juce::File& initialFile)
{
    return SaveFileChooser::browse (initialFile, "wav", false);
}

void RecordingDownload::showErrorBox (const juce::String& message)
{
    LastingMessageBox::show (message);
}
}
