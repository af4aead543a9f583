/*
 * Path helpers that look only at the text after the last "/", so a dot in a folder name never
 * counts as an extension: "/a.b/song.WAV" gives ".WAV", "song" and "*.wav". A name like ".hidden"
 * has all of it as its extension and an empty name.
 */
#include "ui/soundboard/DroppedFiles.h"

namespace DroppedFiles
{
namespace
{
juce::String lastComponent (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}
}

juce::String extensionOf (const juce::String& path)
{
    const auto name = lastComponent (path);
    const auto dot = name.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : name.substring (dot);
}

juce::String nameWithoutExtension (const juce::String& path)
{
    const auto name = lastComponent (path);
    const auto dot = name.lastIndexOfChar ('.');
    return dot < 0 ? name : name.substring (0, dot);
}

bool isShow (const juce::String& path)
{
    return extensionOf (path).equalsIgnoreCase (showExtension);
}

juce::String patternOf (const juce::String& path)
{
    return ("*" + extensionOf (path)).toLowerCase();
}
}
