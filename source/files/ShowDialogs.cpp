/*
 * Holds one process-wide set of show dialogs, built from the native ones on first use; set
 * replaces it on the message thread and get hands it out by reference.
 */
#include "files/ShowDialogs.h"

#include "files/Constants.h"
#include "files/PadTransfers.h"
#include "files/SaveFileChooser.h"

namespace
{
ShowDialogs& currentDialogs()
{
    // Made on the first call of set or get, so later set calls change the very object whose
    // reference get returns.
    static ShowDialogs dialogs = ShowDialogs::nativeDialogs();
    return dialogs;
}
}

ShowDialogs ShowDialogs::nativeDialogs()
{
    ShowDialogs dialogs;

    dialogs.chooseShowToSave = [] (const juce::File& initialFile)
    {
        return SaveFileChooser::browse (initialFile, "hvxshow", true);
    };

    dialogs.chooseShowToOpen = [] (const juce::File& folder)
    {
        juce::FileChooser chooser (productName, folder, "*.hvxshow", true);
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    };

    dialogs.showMessage = AudioUtils::PadTransfers::showErrorAfterTransfers;
    return dialogs;
}

void ShowDialogs::set (ShowDialogs dialogs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentDialogs() = std::move (dialogs);
}

const ShowDialogs& ShowDialogs::get()
{
    return currentDialogs();
}
