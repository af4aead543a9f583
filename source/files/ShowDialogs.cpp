#include "files/ShowDialogs.h"

#include "files/Constants.h"
#include "files/PadTransfers.h"

namespace
{
ShowDialogs& currentDialogs()
{
    static ShowDialogs dialogs = ShowDialogs::nativeDialogs();
    return dialogs;
}
}

ShowDialogs ShowDialogs::nativeDialogs()
{
    ShowDialogs dialogs;

    dialogs.chooseShowToSave = [] (const juce::File& initialFile)
    {
        juce::FileChooser chooser (productName, initialFile, "*.hvxshow", true);
        return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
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
