#include "files/FactorySounds.h"

#include "device/ConsoleSession.h"
#include "device/CurrentBank.h"
#include "device/PodcastComms.h"
#include "files/ConsoleJobsWait.h"
#include "files/LeftoverRecord.h"
#include "files/PadTransfers.h"

#include "FactorySoundData.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// A new folder of the temporary folder that only this user can enter, with a name no one can
// guess beforehand, so no other user's file or link can stand in for a sound; an invalid File
// when it could not be made.
juce::File makePrivateFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("factory-sounds-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (pattern);
}
}

const std::array<FactorySound, 8>& getFactorySounds()
{
    using namespace FactorySoundData;

    static const std::array<FactorySound, 8> sounds {{
        { "intro_outro", "Intro Outro", intro_outro_mp3, (std::size_t) intro_outro_mp3Size },
        { "laughter", "Laughter", laughter_mp3, (std::size_t) laughter_mp3Size },
        { "applause", "Applause", applause_mp3, (std::size_t) applause_mp3Size },
        { "sad_trombone", "Sad Trombone", sad_trombone_mp3, (std::size_t) sad_trombone_mp3Size },
        { "rim_shot", "Rim Shot", rim_shot_mp3, (std::size_t) rim_shot_mp3Size },
        { "scary", "Scary", scary_mp3, (std::size_t) scary_mp3Size },
        { "crickets", "Crickets", crickets_mp3, (std::size_t) crickets_mp3Size },
        { "harp", "Harp", harp_mp3, (std::size_t) harp_mp3Size },
    }};

    return sounds;
}

void restoreFactorySounds()
{
    const auto& dialogs = AudioUtils::PadTransfers::getDialogs();
    auto* comms = PodcastComms::getInstance();
    const ConsoleSession session;
    comms->setPolling (false);
    comms->clearAllBanks();

    juce::StringArray names;
    for (const auto& sound : getFactorySounds())
        names.add (sound.padName);

    // A console that has not taken the clearing will not take the sounds either.
    if (const auto waited = ConsoleJobsWait::run (*comms, "Restore Factory Sounds", session); waited != ConsoleOutcome::whole)
    {
        if (const auto why = ConsoleJobsWait::whyNotDone (waited, "the factory sounds were not restored, and its banks may have been cleared.");
            why.isNotEmpty())
            dialogs.showError (why);

        comms->setPolling (true);
        return;
    }

    // The transfer reads files, so the sounds are written out first, each under its own name.
    // Failures to write are not told: a missing or short file shows up as the transfer's error.
    const auto folder = makePrivateFolder();
    juce::StringArray paths;

    // A run killed while the sounds go out leaves the folder to the next run's sweep.
    std::unique_ptr<LeftoverRecord> record;

    if (folder.isDirectory())
    {
        record = std::make_unique<LeftoverRecord> (folder);

        for (const auto& sound : getFactorySounds())
        {
            const auto file = folder.getChildFile (juce::String (sound.stem) + ".mp3");

            {
                juce::FileOutputStream stream (file, 16384);

                if (stream.openedOk())
                {
                    stream.write (sound.data, sound.size);
                    stream.flush();
                }
            }

            paths.add (file.getFullPathName());
        }
    }

    // Onto pads 1-8 of the first bank, whichever bank is shown. A shortage of memory or a cancel
    // ends the sounds early; the names below are set all the same, unless the console went away
    // or stopped answering (the transfer told the user).
    const auto stoppedBy = comms->transferFilesToPads (paths, 0, 8, &session);
    const bool told = stoppedBy == ConsoleOutcome::consoleGone || stoppedBy == ConsoleOutcome::consoleSilent;

    if (! told)
        for (int n = 0; n < names.size(); ++n)
            comms->setPadName (n, names[n]);

    if (folder.isDirectory())
        folder.deleteRecursively();

    currentBank = 0;

    // The names are seen through, so that a console that goes before it has them is told of.
    if (! told)
    {
        const auto waited = ConsoleJobsWait::run (*comms, "Restore Factory Sounds", session);

        if (const auto why = ConsoleJobsWait::whyNotDone (waited, "the factory sounds may not have been restored whole."); why.isNotEmpty())
            dialogs.showError (why);
    }

    comms->setPolling (true);
}

void clearPad (int pad)
{
    PodcastComms::getInstance()->clearPad (pad, true, [] (ConsoleOutcome outcome)
    {
        AudioUtils::PadTransfers::getDialogs().showError (ConsoleJobsWait::whyNotDone (outcome, "the pad may not have been cleared."));
    });
}

void clearBank (int bank)
{
    auto* comms = PodcastComms::getInstance();
    const ConsoleSession session;
    comms->setPolling (false);
    comms->clearBank (bank);

    // The clearing is seen through, so that a console that goes or falls silent first is told of.
    const auto waited = ConsoleJobsWait::run (*comms, "Clear Current Bank", session);

    if (const auto why = ConsoleJobsWait::whyNotDone (waited, "bank " + juce::String (bank + 1) + " may not have been cleared.");
        why.isNotEmpty())
        AudioUtils::PadTransfers::getDialogs().showError (why);

    comms->setPolling (true);
}
