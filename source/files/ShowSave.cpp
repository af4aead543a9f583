// Saving a show: the console's settings, every pad's sound (from the sounds cache, else read back
// from the console) and the contents tree are assembled in a show folder and packed into the
// archive.

#include "files/ShowFile.h"

#include "device/ConsoleSession.h"
#include "device/CurrentBank.h"
#include "device/PadIndex.h"
#include "device/PodcastComms.h"
#include "files/ConsoleJobsWait.h"
#include "files/MakeUniqueFile.h"
#include "files/PadTransfers.h"
#include "files/Settings.h"
#include "files/ShowArchive.h"
#include "files/ShowContents.h"
#include "files/ShowDialogs.h"
#include "files/ShowFolder.h"
#include "files/ShowIdentifiers.h"
#include "files/SoundsCache.h"

using namespace ShowIdentifiers;

namespace
{
// The member name of a sound read back from a pad: the pad's name as a file name, or "Pad N" where
// the name would make no file of its own ("", "." or "..").
juce::String memberNameForPad (const juce::String& padName, int pad)
{
    juce::String name;

    for (auto c : AudioUtils::PadTransfers::fileNameForPad (padName))
        name << juce::String::charToString (c < 0x20 || c == 0x7f ? (juce::juce_wchar) '_' : c);

    if (name.isEmpty() || name.containsOnly ("."))
        name = "Pad " + juce::String (pad + 1);

    return name + ".wav";
}

// One pad's sound into the show folder: the file written, which does not exist when the sound
// could not be had. read tells how a read-back from the console went, if one was made.
juce::File storePadSound (PodcastComms& comms, SoundsCache& cache, const juce::File& folder, const juce::ValueTree& padNode,
                          int pad, AudioUtils::PadTransfers::ReadResult& read)
{
    const auto key = padNode[Pad_CRC].toString();

    // A sound without a usable key could not be found again through the map.
    if (! isStorableSoundKey (key))
        return {};

    const auto cached = cache.getCachedSound (key);

    if (cached != juce::File() && cached.existsAsFile())
    {
        const auto copy = makeUniqueFile (folder.getChildFile (cached.getFileName()));
        return cached.copyFileTo (copy) ? copy : juce::File();
    }

    const auto soundFile = makeUniqueFile (folder.getChildFile (memberNameForPad (padNode[Pad_Name].toString(), pad)));
    soundFile.create();

    read = AudioUtils::PadTransfers::readPadSound (comms, soundFile, pad);

    if (read == AudioUtils::PadTransfers::ReadResult::cancelled)
        return {};

    // A failed read-back leaves no file behind, so nothing is cached and the pad counts as lost.
    cache.addSoundToCache (key, soundFile);
    return soundFile;
}

// After a read-back failed: whether the console is still the one the save began with and answers
// a question (whole), or what it did instead. A stream that broke off says nothing of that by itself.
ConsoleOutcome askConsole (PodcastComms& comms, const ConsoleSession& session, const juce::String& title)
{
    if (! session.isCurrent())
        return ConsoleOutcome::consoleGone;

    comms.requestFreeMemory (false);
    return ConsoleJobsWait::run (comms, title, session);
}

// What a save that writes nothing did to the target.
juce::String showNotSaved (const juce::File& target)
{
    return "the show was not saved"
           + (target.existsAsFile() ? ", and \"" + target.getFileName() + "\" was left as it was." : juce::String ("."));
}

// Tells the user what the console did to a save that ends with nothing written (nothing for one
// the user cancelled).
void tellNotSaved (ConsoleOutcome outcome, const juce::File& target)
{
    if (const auto why = ConsoleJobsWait::whyNotDone (outcome, showNotSaved (target)); why.isNotEmpty())
        ShowDialogs::get().showMessage (why);
}

/** False when the console did not answer or went away (the user was told), or the user cancelled
    a wait for it: no more waits are due. */
bool assembleAndWriteShow (PodcastComms& comms, const ConsoleSession& session)
{
    const auto& dialogs = ShowDialogs::get();
    auto* settings = Settings::getInstance();

    juce::ValueTree show (HVX_Show);
    juce::ValueTree map (HVX_Map);
    show.appendChild (map, nullptr);

    const auto target = dialogs.chooseShowToSave (settings->getLastSavePosition().getChildFile ("Untitled.hvxshow"));

    if (target == juce::File())
        return true;

    settings->setLastSavePosition (target.getParentDirectory());

    // The console that went away while the chooser was open (or as the save began) is not the one
    // the model describes.
    if (! session.isCurrent())
    {
        tellNotSaved (ConsoleOutcome::consoleGone, target);
        return false;
    }

    const ShowFolder folder;

    if (! folder.exists())
    {
        dialogs.showMessage ("The show could not be saved: no working folder could be made.");
        return true;
    }

    comms.saveDeviceSettings (folder.get().getChildFile (ShowArchive::settingsMemberName));

    // The model is not taken for the console's until its re-read has come back.
    if (const auto waited = ConsoleJobsWait::run (comms, target.getFileNameWithoutExtension(), session);
        waited != ConsoleOutcome::whole)
    {
        tellNotSaved (waited, target);
        return false;
    }

    int soundsLost = 0;

    // One read of the cache's map for every pad, and one write when the save ends.
    SoundsCache cache;

    for (int bank = 0; bank < PadIndex::numBanks; ++bank)
    {
        const auto bankNode = createBankTree (comms.getShowData(), bank);
        show.appendChild (bankNode, nullptr);

        for (int p = 0; p < PadIndex::padsPerBank; ++p)
        {
            const int pad = PadIndex::make (bank, p);

            if (comms.getShowData().getPad (pad).jingleSize <= 0)
                continue;

            // A sound read back from a console that came back after going away may not be the
            // sound the model describes.
            if (! session.isCurrent())
            {
                tellNotSaved (ConsoleOutcome::consoleGone, target);
                return false;
            }

            const auto padNode = bankNode.getChild (p);
            auto read = AudioUtils::PadTransfers::ReadResult::copied;
            const auto soundFile = storePadSound (comms, cache, folder.get(), padNode, pad, read);

            if (read == AudioUtils::PadTransfers::ReadResult::cancelled)
                return true;

            if (! soundFile.existsAsFile())
            {
                // A sound the console could not give is left out; a console gone or gone quiet
                // would leave out every sound after it, and an older complete show at the
                // target is worth more than that. Which of the two it was is only known now, so
                // the read-back's own alert waits for it: a lost console is told once.
                if (const auto asked = askConsole (comms, session, target.getFileNameWithoutExtension());
                    asked != ConsoleOutcome::whole)
                {
                    tellNotSaved (asked, target);
                    return false;
                }

                if (read == AudioUtils::PadTransfers::ReadResult::failed)
                    AudioUtils::PadTransfers::getDialogs().showError ("Error downloading sound");

                ++soundsLost;
                continue;
            }

            const juce::Identifier key (padNode[Pad_CRC].toString());

            if (! map.getChildWithName (key).isValid())
            {
                juce::ValueTree entry (key);
                entry.setProperty (HVX_FilePath, soundFile.getFileName(), nullptr);
                map.appendChild (entry, nullptr);
            }
        }
    }

    if (saveTreeAsXmlFile (folder.get().getChildFile (show_hvxcontents.toString()), show).failed()
        || ! ShowArchive::write (folder.get(), target))
    {
        dialogs.showMessage ("The show could not be saved to " + target.getFullPathName() + ".");
        return true;
    }

    currentBank.store (0);

    if (soundsLost > 0)
        dialogs.showMessage ("The show was saved without the sounds of " + juce::String (soundsLost)
                             + (soundsLost == 1 ? " pad" : " pads") + ": they could not be read from the console.");

    return true;
}
}

void saveShow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& comms = *PodcastComms::getInstance();

    // The model is read afresh before anything is taken from it, and the poll stays out of the
    // way of the transfers. The read belongs to the save even when it is given up while the user
    // chooses the file.
    const ConsoleSession session;
    comms.onConnectionChanged (true);
    comms.setPolling (false);

    if (assembleAndWriteShow (comms, session))
        ConsoleJobsWait::run (comms, "Save Show", ConsoleSession());

    comms.setPolling (true);
}
