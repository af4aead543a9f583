// Loading a show: the archive is unpacked into a show folder and checked whole before the console
// is touched; then the console is cleared and filled bank by bank.

#include "files/ShowFile.h"

#include "device/ConsoleName.h"
#include "device/ConsoleSession.h"
#include "device/CurrentBank.h"
#include "device/PadIndex.h"
#include "device/PodcastComms.h"
#include "files/ConsoleJobsWait.h"
#include "files/RegularFileInputStream.h"
#include "files/Settings.h"
#include "files/ShowArchive.h"
#include "files/ShowContents.h"
#include "files/ShowDialogs.h"
#include "files/ShowFolder.h"
#include "files/ShowIdentifiers.h"
#include "files/SoundsCache.h"

#include <map>

using namespace ShowIdentifiers;

namespace
{
/** What a load did with the pads' sounds: which file each pad took (the transfers tell only of
    whole ones), and which pads the show meant to hold a sound it does not hold. */
struct SoundsLoaded : public PodcastComms::Listener
{
    void padSoundTransferred (const juce::File& file, int pad) override { sent[pad] = file; }

    std::map<int, juce::File> sent;
    std::map<int, juce::String> missing;   // pad index to its name as the console takes it
};

/** Sends one bank of the show to the console; short of whole, what stopped a sound transfer: the
    user cancelled, or the console of session went away or stopped answering, which the transfer
    told. */
ConsoleOutcome loadBankFromShow (PodcastComms& comms, const ConsoleSession& session, const juce::ValueTree& bankNode, int bank,
                       const juce::ValueTree& map, const juce::File& folder, SoundsLoaded& sounds)
{
    bank &= 7;
    juce::StringArray names;
    int position = 0;

    for (const auto& padNode : bankNode)
    {
        const int pad = PadIndex::make (bank, position++);
        names.add (padNode[Pad_Name].toString());

        const auto key = padNode[Pad_CRC].toString();

        if (key.isNotEmpty())
        {
            const auto entry = isStorableSoundKey (key) ? map.getChildWithName (juce::Identifier (key)) : juce::ValueTree();
            const auto member = entry[HVX_FilePath].toString();
            const auto file = folder.getChildFile (member);

            if (entry.isValid() && ShowArchive::isPlainMemberName (member) && file.existsAsFile())
            {
                sounds.missing.erase (pad);
                sounds.sent.erase (pad);

                if (const auto stopped = comms.transferFilesToPads ({ file.getFullPathName() }, pad, PadIndex::padsPerBank, &session);
                    stopped != ConsoleOutcome::whole)
                    return stopped;
            }
            else
            {
                sounds.missing[pad] = ConsoleName::fit (padNode[Pad_Name].toString());
            }
        }

        // A style the console does not know is not sent; the pad keeps the cleared default.
        const auto style = padNode[Pad_Play_Style].toString().getIntValue();

        if (style >= 0 && style <= 3)
            comms.setPadPlayStyle (pad, style, false);

        comms.setPadColour (pad, juce::Colour (padColourFromText (padNode[Pad_Colour].toString())), false);
    }

    for (int q = 0; q < names.size(); ++q)
        if (names[q].isNotEmpty())
            comms.setPadName (PadIndex::make (bank, q), ConsoleName::fit (names[q]));

    comms.setBankName (bank, ConsoleName::fit (bankNode[Bank_Name].toString()));
    return ConsoleOutcome::whole;
}

// Each sound sent goes into the cache under the key that the console gives the pad now that the
// sound is on it: the key the show claims may name another sound. The cache's map is read and
// written once for them all.
void cacheSoundsSent (PodcastComms& comms, const SoundsLoaded& sounds)
{
    SoundsCache cache;

    for (const auto& [pad, file] : sounds.sent)
        cache.addSoundToCache (comms.getShowData().getPad (pad).crc, file);
}

juce::String padsWithoutSoundMessage (const SoundsLoaded& sounds)
{
    juce::StringArray pads;

    for (const auto& [pad, name] : sounds.missing)
        pads.add ("bank " + juce::String (pad / PadIndex::padsPerBank + 1) + " pad " + juce::String (pad % PadIndex::padsPerBank + 1)
                  + (name.isNotEmpty() ? " (\"" + name + "\")" : juce::String()));

    return "The show was loaded, but its file does not hold the sounds of "
           + juce::String (pads.size()) + (pads.size() == 1 ? " pad: " : " pads: ") + pads.joinIntoString (", ") + ".";
}

// Waits for the jobs queued so far; when the console went quiet (the jobs are then cancelled) or
// away the user is told what became of the load, and false is returned, as when the user
// cancelled the wait.
bool waitForConsole (PodcastComms& comms, const juce::File& archive, const ConsoleSession& session,
                     const juce::String& whatHappened)
{
    const auto result = ConsoleJobsWait::run (comms, archive.getFileNameWithoutExtension(), session);

    if (const auto why = ConsoleJobsWait::whyNotDone (result, "\"" + archive.getFileName() + "\" " + whatHappened); why.isNotEmpty())
        ShowDialogs::get().showMessage (why);

    return result == ConsoleOutcome::whole;
}

/** False when the console stopped answering or went away (the user was told); the pending jobs
    then need no further wait. */
bool unpackAndLoad (PodcastComms& comms, const juce::File& archive, const ConsoleSession& session)
{
    const auto& dialogs = ShowDialogs::get();
    const ShowFolder folder;

    if (! folder.exists())
    {
        dialogs.showMessage ("The show could not be loaded: no working folder could be made.");
        return true;
    }

    // Opened only as a plain file: a FIFO or a device node chosen or dropped as a show is refused
    // at once, as a file that cannot be read, instead of being waited on.
    const auto stream = RegularFileInputStream::open (archive);
    juce::ValueTree contents;

    if (const auto result = stream != nullptr ? ShowArchive::unpack (*stream, folder.get(), contents)
                                              : juce::Result::fail ("it cannot be read");
        result.failed())
    {
        dialogs.showMessage ("\"" + archive.getFileName() + "\" cannot be loaded: " + result.getErrorMessage()
                             + ". The console was not changed.");
        return true;
    }

    if (! session.isCurrent())
    {
        dialogs.showMessage ("The console was disconnected: \"" + archive.getFileName() + "\" was not loaded.");
        return true;
    }

    comms.clearAllBanks();

    if (! waitForConsole (comms, archive, session, "was not loaded, and the console's banks may have been cleared."))
        return false;

    const auto settingsFile = folder.get().getChildFile (ShowArchive::settingsMemberName);

    if (settingsFile.existsAsFile() && session.isCurrent())
    {
        comms.loadDeviceSettings (settingsFile);

        if (! waitForConsole (comms, archive, session,
                              "was not loaded: the console's banks were cleared and its settings may have been changed."))
            return false;
    }

    const auto map = contents.getChildWithName (HVX_Map);
    SoundsLoaded sounds;
    int bank = 0;
    auto transferStoppedBy = ConsoleOutcome::whole;

    comms.addListener (&sounds);

    for (const auto& child : contents)
    {
        if (! child.hasType (HVX_Bank))
            continue;

        if (! session.isCurrent())
            break;

        // A sound transfer stops for a cancel, or for the console gone, which it tells.
        transferStoppedBy = loadBankFromShow (comms, session, child, bank, map, folder.get(), sounds);

        if (transferStoppedBy != ConsoleOutcome::whole)
            break;

        ++bank;
    }

    comms.removeListener (&sounds);
    currentBank.store (0);

    // The load stops at the first sign of the console gone: nothing more goes to a console that
    // may since have come back, or been replaced by another.
    if (! session.isCurrent())
    {
        if (transferStoppedBy == ConsoleOutcome::whole)
            dialogs.showMessage ("The console was disconnected while \"" + archive.getFileName() + "\" was loading.");

        return false;
    }

    // A transfer that found the console not answering has told the user and dropped the jobs.
    if (transferStoppedBy == ConsoleOutcome::consoleSilent)
        return false;

    // The console may go while the jobs queued above reach it, and come back before the waits
    // end: each wait holds the load to the connection it began on.
    if (! waitForConsole (comms, archive, session, "may not have been loaded whole."))
        return false;

    // The jobs queued above keep the model in step with what they sent; the re-read confirms it
    // with what the console took, and gives the keys of the sounds it now holds.
    comms.resyncAll();

    if (! waitForConsole (comms, archive, session, "may not have been loaded whole."))
        return false;

    cacheSoundsSent (comms, sounds);

    if (transferStoppedBy == ConsoleOutcome::whole && ! sounds.missing.empty())
        dialogs.showMessage (padsWithoutSoundMessage (sounds));

    return true;
}
}

bool loadShowDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* settings = Settings::getInstance();
    const ConsoleSession session;
    const auto chosen = ShowDialogs::get().chooseShowToOpen (settings->getLastLoadPosition());

    if (chosen == juce::File())
        return false;

    settings->setLastLoadPosition (chosen.getParentDirectory());

    // A console unplugged while the chooser was open is not cleared and filled, even when it was
    // plugged in again meanwhile.
    if (! session.isCurrent())
    {
        ShowDialogs::get().showMessage ("The console was disconnected: \"" + chosen.getFileName() + "\" was not loaded.");
        return false;
    }

    return loadShow (chosen);
}

bool loadShow (const juce::File& archive)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ConsoleSession session;

    // Without a console there is nothing to clear and fill.
    if (! session.isCurrent())
    {
        ShowDialogs::get().showMessage ("No console is connected: \"" + archive.getFileName() + "\" was not loaded.");
        return true;
    }

    auto& comms = *PodcastComms::getInstance();
    comms.setPolling (false);
    comms.onConnectionChanged (true);

    if (waitForConsole (comms, archive, session, "was not loaded, and the console was not changed.")
        && unpackAndLoad (comms, archive, session))
        ConsoleJobsWait::run (comms, archive.getFileNameWithoutExtension(), session);

    comms.setPolling (true);
    return true;
}
