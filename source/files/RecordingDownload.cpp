#include "files/RecordingDownload.h"

#include "files/Constants.h"
#include "files/DeinterleavePodcastThread.h"
#include "files/SaveFileChooser.h"
#include "files/Settings.h"

namespace AudioUtils
{
bool RecordingDownload::run (const PodcastRecord& recording, const SetPolling& setPolling,
                             const ChooseFile& chooseFile, const ShowError& showError)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setPolling (false);

    auto folder = Settings::getInstance()->getLastSavePosition();
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);

    bool written = false;
    // The title starts the chooser as a name in that folder, never as a path of its own.
    const auto chosen = SaveFileChooser::withExtension (
        chooseFile (folder.getChildFile (recording.title.replaceCharacters ("\\/:*?|<>\"", "_________"))), "wav");
    if (chosen != juce::File())
    {
        const auto destination = chosen.getParentDirectory();
        Settings::getInstance()->setLastSavePosition (destination);

        auto thread = std::make_unique<DeinterleavePodcastThread> (destination, recording,
                                                                  chosen.getFileNameWithoutExtension());
        const bool completed = thread->runThread();
        written = completed && thread->getResult();
        if (completed && ! thread->getResult())
            showError ("Error downloading podcast");
    }

    setPolling (true);
    return written;
}

juce::File RecordingDownload::chooseWithNativeDialog (const juce::File& initialFile)
{
    return SaveFileChooser::browse (initialFile, "wav", false);
}

void RecordingDownload::showErrorBox (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, productName, message, "OK");
}
}
