#pragma once

#include <juce_core/juce_core.h>

/** file itself when no file (as opposed to a folder) of that name exists; otherwise the first of
    name[1].ext, name[2].ext, ... in the same folder that does not exist as a file. The extension
    is the part from the name's last dot. */
juce::File makeUniqueFile (const juce::File& file);

/** name[n].ext in the same folder as file, or file itself for n = 0. The extension is the part from
    the name's last dot. */
juce::File numberedSibling (const juce::File& file, int n);
