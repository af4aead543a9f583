#include "files/PadTransfers.h"

#include "device/ConsoleSession.h"
#include "device/DeviceManager.h"
#include "device/PadIndex.h"
#include "device/PodcastComms.h"
#include "files/ConsoleJobsWait.h"
#include "files/Constants.h"
#include "files/LastingMessageBox.h"
#include "files/PadSoundUpload.h"
#include "files/ProgressComponent.h"
#include "files/ReplacementFile.h"
#include "files/SaveFileChooser.h"
#include "files/Settings.h"
#include "files/TransferJingleToComputerThread.h"
#include "files/TransferJingleToHVXThread.h"
#include "files/VantAudioFormatManager.h"

namespace AudioUtils
{
namespace
{
PadTransfers::Dialogs& currentDialogs()
{
    static PadTransfers::Dialogs dialogs = PadTransfers::nativeDialogs();
    return dialogs;
}

std::vector<juce::String>& messagesToShow()
{
    static std::vector<juce::String> messages;
    return messages;
}

// Shows the waiting messages once the progress window has gone; until then it looks again later.
void showMessagesWhenNoTransferRuns()
{
    if (ProgressComponent::isSharedWindowShown())
    {
        juce::Timer::callAfterDelay (100, showMessagesWhenNoTransferRuns);
        return;
    }

    auto messages = std::move (messagesToShow());
    messagesToShow().clear();

    for (const auto& message : messages)
        LastingMessageBox::show (message);
}

// A copy of a pad's sound cut short by the console's going: kept is the file the copy was to
// replace, if one was there.
juce::String soundNotSavedMessage (const juce::File& kept)
{
    return "The console was disconnected: the sound was not saved"
           + (kept.existsAsFile() ? ", and \"" + kept.getFileName() + "\" was left as it was." : juce::String ("."));
}

bool namesExistingFile (const juce::String& path)
{
    return path != "Not Found" && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

bool namesFolder (const juce::String& path)
{
    return path != "Not Found" && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}

// Copies the pad's sound into target behind the progress window titled title; see readPadSound.
// A read that session's console cut short, by failing or by closing the window as it went away,
// failed; only the user's own Cancel cancels it.
PadTransfers::ReadResult runRead (PodcastComms& comms, const juce::File& target, const juce::String& title, int pad,
                                  const ConsoleSession& session)
{
    if (! target.existsAsFile())
        return PadTransfers::ReadResult::copied;

    auto thread = std::make_unique<TransferJingleToComputerThread> (target, title, pad, DeviceManager::getInstance()->getDevice());

    if (thread->runThread())
        return thread->getResult() ? PadTransfers::ReadResult::copied : PadTransfers::ReadResult::failed;

    thread.reset();

    if (! session.isCurrent())
        return PadTransfers::ReadResult::failed;

    // The console ends its stream before the caller goes on; a slow console's queue is waited
    // for behind the progress window.
    comms.cancelDeviceTransfer();
    ConsoleJobsWait::run (comms, title, session);
    return PadTransfers::ReadResult::cancelled;
}

// As runRead, telling the user of a failure: false only when the user cancelled. kept is the file
// the copy was to replace, which a failed copy leaves as it was.
bool runDownload (PodcastComms& comms, const juce::File& target, const juce::String& title, int pad,
                  const juce::File& kept)
{
    const ConsoleSession session;
    const auto result = runRead (comms, target, title, pad, session);

    if (result == PadTransfers::ReadResult::failed)
        PadTransfers::getDialogs().showError (session.isCurrent() ? juce::String ("Error downloading sound")
                                                                   : soundNotSavedMessage (kept));

    return result != PadTransfers::ReadResult::cancelled;
}
}

PadTransfers::Dialogs PadTransfers::nativeDialogs()
{
    Dialogs dialogs;

    dialogs.chooseFilesToOpen = [] (const juce::File& folder, const juce::String& patterns)
    {
        juce::FileChooser chooser (productName, folder, patterns, true);
        return chooser.browseForMultipleFilesToOpen() ? chooser.getResults() : juce::Array<juce::File>();
    };

    dialogs.chooseFileToSave = [] (const juce::File& initialFile)
    {
        return SaveFileChooser::browse (initialFile, "wav", true);
    };

    dialogs.showError = showErrorAfterTransfers;
    return dialogs;
}

void PadTransfers::setDialogs (Dialogs dialogs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentDialogs() = std::move (dialogs);
}

const PadTransfers::Dialogs& PadTransfers::getDialogs()
{
    return currentDialogs();
}

void PadTransfers::showErrorAfterTransfers (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    messagesToShow().push_back (message);

    if (messagesToShow().size() == 1)
        juce::Timer::callAfterDelay (50, showMessagesWhenNoTransferRuns);
}

juce::String PadTransfers::fileNameForPad (const juce::String& padName)
{
    return padName.replaceCharacters ("\\/:*?|<>\"", "_________");
}

ConsoleOutcome PadTransfers::transferFilesToPads (PodcastComms& comms, const juce::StringArray& files, int startPad,
                                                  int maxPads, const PadSoundTransferred& padSoundTransferred,
                                                  const ConsoleSession& session)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& device = DeviceManager::getInstance()->getDevice();
    int pad = startPad;

    // Without the console every further upload would fail: the list stops, told once, instead of
    // an error for each file.
    const auto stopWhenConsoleGone = [&session]
    {
        if (session.isCurrent())
            return false;

        getDialogs().showError ("The console is not connected: the transfer was stopped.");
        return true;
    };

    for (const auto& path : files)
    {
        if (namesExistingFile (path))
        {
            if (stopWhenConsoleGone())
                return ConsoleOutcome::consoleGone;

            auto thread = std::make_unique<TransferJingleToHVXThread> (path, pad, device, comms.getShowData());

            // Unplugging the console closes the progress window as a cancel does.
            if (! thread->runThread())
                return stopWhenConsoleGone() ? ConsoleOutcome::consoleGone : ConsoleOutcome::cancelled;

            switch (thread->getResult())
            {
                case uploadFailed:
                    if (stopWhenConsoleGone())
                        return ConsoleOutcome::consoleGone;

                    getDialogs().showError ("Error transferring audio");
                    break;

                case uploadCorruptFile:
                    getDialogs().showError ("Corrupt audio file");
                    break;

                case uploadRefusedSound:
                    getDialogs().showError ("\"" + juce::File (path).getFileName() + "\" was not sent: it "
                                            + thread->getRefusal() + ".");
                    break;

                // Every further file would wait out the reply time again, as would the jobs
                // queued meanwhile: the list stops, told once.
                case uploadUnanswered:
                    getDialogs().showError ("The console is not answering: the transfer was stopped.");
                    comms.cancelPendingJobs();
                    return ConsoleOutcome::consoleSilent;

                case uploadNotEnoughMemory:
                    getDialogs().showError ("Not enough memory to transfer the file");
                    return ConsoleOutcome::whole;

                default:
                    if (padSoundTransferred != nullptr)
                        padSoundTransferred (juce::File (path), pad);
                    break;
            }
        }
        else if (namesFolder (path))
        {
            // A folder given as a sound (one dropped onto a pad under a sound's name) cannot be
            // read as one, and is told as a file that cannot be read; it uses up its pad.
            getDialogs().showError ("Corrupt audio file");
        }

        if ((pad & 7) + 1 >= maxPads)
            return ConsoleOutcome::whole;

        comms.requestFreeMemory (false);
        pad = PadIndex::next (pad);
    }

    return ConsoleOutcome::whole;
}

bool PadTransfers::downloadPadSound (PodcastComms& comms, const juce::File& target, int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return runDownload (comms, target, target.getFileNameWithoutExtension(), pad, target);
}

PadTransfers::ReadResult PadTransfers::readPadSound (PodcastComms& comms, const juce::File& target, int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return runRead (comms, target, target.getFileNameWithoutExtension(), pad, ConsoleSession());
}

void PadTransfers::choosePadAudioFiles (PodcastComms& comms, int pad, const PadSoundTransferred& padSoundTransferred)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* formats = VantAudioFormatManager::getInstance();
    if (formats == nullptr)
        return;

    // A console that went away while the user chose, even if it is back, gets nothing.
    const ConsoleSession session;
    const auto chosen = getDialogs().chooseFilesToOpen (Settings::getInstance()->getLastLoadPosition(),
                                                        formats->getWildcardForAllFormats());
    if (chosen.isEmpty())
        return;

    comms.setPolling (false);
    Settings::getInstance()->setLastLoadPosition (chosen.getFirst().getParentDirectory());

    juce::StringArray paths;
    for (const auto& file : chosen)
        paths.add (file.getFullPathName());

    transferFilesToPads (comms, paths, pad, PadIndex::padsPerBank, padSoundTransferred, session);
    comms.setPolling (true);
}

void PadTransfers::savePadSoundAs (PodcastComms& comms, int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD

    comms.setPolling (false);

    const ConsoleSession session;
    const auto name = fileNameForPad (comms.getShowData().getPad (pad).name);
    const auto chosen = getDialogs().chooseFileToSave (Settings::getInstance()->getLastSavePosition().getChildFile (name + ".wav"));

    // The sound of a console that went away while the user chose is not read from whatever came
    // back.
    if (chosen != juce::File() && ! session.isCurrent())
    {
        getDialogs().showError (soundNotSavedMessage (chosen));
    }
    else if (chosen != juce::File())
    {
        // The sound goes into a file beside the chosen one, which takes its place only once the
        // download is complete: a failed or cancelled download leaves an older file as it was.
        ReplacementFile download (chosen);

        if (download.getFile().create())
        {
            Settings::getInstance()->setLastSavePosition (chosen.getParentDirectory());
            runDownload (comms, download.getFile(), chosen.getFileNameWithoutExtension(), pad, chosen);

            // A download that did not complete leaves no file behind.
            if (download.getFile().existsAsFile() && ! download.replaceTarget())
                getDialogs().showError ("Error downloading sound");
        }
        else
        {
            // A folder the user cannot write to: say so rather than do nothing.
            getDialogs().showError ("Error downloading sound");
        }
    }

    comms.setPolling (true);
}
}
