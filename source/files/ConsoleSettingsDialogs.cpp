#include "files/ConsoleSettingsDialogs.h"

#include "device/ConsoleSession.h"
#include "device/ConsoleSettingsFile.h"
#include "device/PodcastComms.h"
#include "files/ConsoleJobsWait.h"
#include "files/RegularFileInputStream.h"
#include "files/Settings.h"
#include "files/SettingsChoosers.h"
#include "files/ShowDialogs.h"

#include <atomic>
#include <functional>
#include <memory>

namespace
{
// The poll is stopped before the chooser opens, so the console is not polled while the user
// chooses, and runs again however the dialog ended. A console that went away while the chooser
// was open is not acted on, even when it came back meanwhile. transfer queues the job, or says why
// not and returns false. A console that does not answer within the wait, or goes away before the
// transfer is through (wasWholeAnyway tells), is told of, with what became of the transfer
// (notDone).
void runWithPollPaused (const std::function<juce::File()>& choose,
                        const std::function<bool (PodcastComms&, const juce::File&)>& transfer,
                        const juce::String& notDone, const std::function<bool()>& wasWholeAnyway = nullptr)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& comms = *PodcastComms::getInstance();
    const ConsoleSession session;
    comms.setPolling (false);

    const auto chosen = choose();

    if (chosen != juce::File() && session.isCurrent() && transfer (comms, chosen))
    {
        const auto result = ConsoleJobsWait::run (comms, chosen.getFileNameWithoutExtension(), session);

        const bool wholeAnyway = result == ConsoleOutcome::consoleGone && wasWholeAnyway != nullptr && wasWholeAnyway();

        if (const auto why = ConsoleJobsWait::whyNotDone (result, notDone); why.isNotEmpty() && ! wholeAnyway)
            ShowDialogs::get().showMessage (why);
    }

    comms.setPolling (true);
}

// Why a file cannot be sent to the console, or an empty text when it can. Anything but a plain file
// (a FIFO, a device node, a folder) is a file that cannot be read, and is never waited on.
juce::String whyNotSendable (const juce::File& file)
{
    if (ConsoleSettingsFile::readUploadBlock (file).has_value())
        return {};

    return RegularFileInputStream (file).openedOk() ? "it is not a settings file" : "it cannot be read";
}
}

void saveSettingsDialog()
{
    // Set on the job thread once the file is written; read after the wait for that job.
    auto written = std::make_shared<std::atomic<bool>> (false);

    runWithPollPaused ([]
                       {
                           auto* settings = Settings::getInstance();
                           const auto initial = settings->getLastSavePosition().getChildFile ("Untitled.hvxsettings");
                           const auto chosen = SettingsChoosers::get().chooseSettingsToSave (initial);

                           if (chosen != juce::File())
                               settings->setLastSavePosition (chosen.getParentDirectory());

                           return chosen;
                       },
                       [written] (PodcastComms& comms, const juce::File& file)
                       {
                           comms.saveDeviceSettings (file, [written] { written->store (true); });
                           return true;
                       },
                       "the settings were not saved.",
                       [written] { return written->load(); });
}

void loadSettingsDialog()
{
    runWithPollPaused ([]
                       {
                           auto* settings = Settings::getInstance();
                           const auto chosen = SettingsChoosers::get().chooseSettingsToOpen (settings->getLastLoadPosition());

                           if (chosen != juce::File())
                               settings->setLastLoadPosition (chosen.getParentDirectory());

                           return chosen;
                       },
                       [] (PodcastComms& comms, const juce::File& file)
                       {
                           // The job would refuse such a file without a word: the user hears why.
                           if (const auto reason = whyNotSendable (file); reason.isNotEmpty())
                           {
                               ShowDialogs::get().showMessage ("\"" + file.getFileName() + "\" cannot be loaded: " + reason
                                                               + ". The console was not changed.");
                               return false;
                           }

                           comms.loadDeviceSettings (file);
                           return true;
                       },
                       "the settings may not have been loaded.");
}
