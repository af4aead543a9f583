#pragma once

#include <juce_core/juce_core.h>

/** The save chooser of every file the companion application writes (settings, shows, pad sounds,
    recording exports): the framework's chooser, titled with the product name, for one extension.

    Load choosers list only files of their extension, so a file is always written under a name
    that has it: a name typed without it gets it, and the question before overwriting is asked
    about the file that will really be written. */
namespace SaveFileChooser
{
/** The chosen file with the extension ("hvxshow", without the dot) appended, unless its name
    already ends with it (in any case): "my console" becomes "my console.hvxsettings", and "Ep. 5"
    becomes "Ep. 5.wav". */
juce::File withExtension (const juce::File& chosen, const juce::String& extension);

/** Asks for a file to save, starting at initialFile and listing the files of the extension; the
    result has the extension (withExtension). When warnAboutOverwriting is set, replacing an
    existing file is confirmed first, in the framework's words; declining opens the chooser again
    at that name. An empty File when the user cancelled. */
juce::File browse (const juce::File& initialFile, const juce::String& extension, bool warnAboutOverwriting);
}
