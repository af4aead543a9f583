#pragma once

// Names of the files dragged onto the soundboard, as plain path texts.

#include <juce_core/juce_core.h>

namespace DroppedFiles
{
/** The show archive extension. */
inline const juce::String showExtension { ".hvxshow" };

/** The part of the path's last component from its last "." on, dot included; empty without a dot. */
juce::String extensionOf (const juce::String& path);

/** The path's last component without its extension. */
juce::String nameWithoutExtension (const juce::String& path);

/** A show archive, whatever the letter case of its extension. */
bool isShow (const juce::String& path);

/** "*" followed by the extension, lower-cased: the form in which it is compared with wildcard
    patterns, so that "SONG.WAV" matches "*.wav". */
juce::String patternOf (const juce::String& path);
}
