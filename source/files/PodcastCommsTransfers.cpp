// The transfer members of PodcastComms (pad sounds and recordings). They live here, with the
// transfer threads they start, because the console link itself does not depend on the files code.

#include "device/PodcastComms.h"

#include "device/ConsoleSession.h"
#include "files/Constants.h"
#include "files/PadTransfers.h"
#include "files/RecordingDownload.h"

namespace
{
// Tells every listener, last to first, that one file was sent to a pad.
AudioUtils::PadTransfers::PadSoundTransferred tellListeners (juce::ListenerList<PodcastComms::Listener>& listeners)
{
    return [&listeners] (const juce::File& file, int pad) { listeners.call (&PodcastComms::Listener::padSoundTransferred, file, pad); };
}
}

ConsoleOutcome PodcastComms::transferFilesToPads (const juce::StringArray& files, int startPad, int maxPads,
                                                  const ConsoleSession* session)
{
    return AudioUtils::PadTransfers::transferFilesToPads (*this, files, startPad, maxPads, tellListeners (listeners),
                                                          session != nullptr ? *session : ConsoleSession());
}

bool PodcastComms::downloadPadSound (const juce::File& target, int pad)
{
    return AudioUtils::PadTransfers::downloadPadSound (*this, target, pad);
}

void PodcastComms::choosePadAudioFiles (int pad)
{
    AudioUtils::PadTransfers::choosePadAudioFiles (*this, pad, tellListeners (listeners));
}

void PodcastComms::savePadSoundAs (int pad)
{
    AudioUtils::PadTransfers::savePadSoundAs (*this, pad);
}

void PodcastComms::downloadPodcast (const PodcastRecord& recording)
{
    using AudioUtils::RecordingDownload;

    // The card can change while the chooser is open (the poll is paused, so volume notifications
    // are not followed): once a name is chosen, the export goes ahead only from files that still
    // hold the recording the user picked.
    const auto chooseWhileUnchanged = [&recording] (const juce::File& initialFile)
    {
        const auto chosen = RecordingDownload::chooseWithNativeDialog (initialFile);
        if (chosen == juce::File() || AudioUtils::isStillRecording (recording))
            return chosen;

        // The list's watch has followed the change meanwhile.
        RecordingDownload::showErrorBox (recordingChangedMessage);
        return juce::File();
    };

    RecordingDownload::run (recording, [this] (bool on) { setPolling (on); }, chooseWhileUnchanged);
}
