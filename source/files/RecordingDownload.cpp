#include "files/RecordingDownload.h"

#include "files/Constants.h"
#include "files/DeinterleavePodcastThread.h"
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
    auto chosen = chooseFile (folder.getChildFile (recording.title.replaceCharacters ("\\/:*?|<>\"", "_________")));
    if (chosen != juce::File())
    {
        // A name typed without the extension keeps its dots: "Ep. 5" is not "Ep" plus an extension.
        if (! chosen.hasFileExtension ("wav"))
            chosen = juce::File (chosen.getFullPathName() + ".wav");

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
    juce::FileChooser chooser (productName, initialFile, "*.wav", true);
    return chooser.browseForFileToSave (false) ? chooser.getResult() : juce::File();
}

void RecordingDownload::showErrorBox (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, productName, message, "OK");
}
}
