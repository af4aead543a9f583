#include "files/SaveFileChooser.h"

#include "files/Constants.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SaveFileChooser
{
namespace
{
// The framework's own question, with its texts, for a file it did not see.
bool confirmOverwrite (const juce::File& file)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
                                               TRANS ("There's already a file called: FLNM").replace ("FLNM", file.getFullPathName())
                                                   + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                               TRANS ("Overwrite"), TRANS ("Cancel"));
}
}

juce::File withExtension (const juce::File& chosen, const juce::String& extension)
{
    // Appended to the whole name: a dot typed in it does not start an extension.
    if (chosen == juce::File() || chosen.getFileName().endsWithIgnoreCase ("." + extension))
        return chosen;

    return juce::File (chosen.getFullPathName() + "." + extension);
}

juce::File browse (const juce::File& initialFile, const juce::String& extension, bool warnAboutOverwriting)
{
    auto start = initialFile;

    for (;;)
    {
        juce::FileChooser chooser (productName, start, "*." + extension, true);

        if (! chooser.browseForFileToSave (warnAboutOverwriting))
            return {};

        const auto chosen = chooser.getResult();
        const auto target = withExtension (chosen, extension);

        // The chooser has asked about the name as typed; a name completed here is asked about now.
        if (target == chosen || ! warnAboutOverwriting || ! target.exists() || confirmOverwrite (target))
            return target;

        start = target;
    }
}
}
