/*
 * Finds a free file name by putting a bracketed number before the extension, counting up from 1.
 */
#include "files/MakeUniqueFile.h"

juce::File makeUniqueFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return file;

    for (int n = 1;; ++n)
        if (const auto candidate = numberedSibling (file, n); ! candidate.existsAsFile())
            return candidate;
}

juce::File numberedSibling (const juce::File& file, int n)
{
    if (n == 0)
        return file;

    const auto name = file.getFileName();
    // The last dot splits the name, so "take.1.wav" with n = 2 gives "take.1[2].wav", and a name
    // without a dot gets the number at its end.
    const auto dot = name.lastIndexOfChar ('.');
    const auto stem = dot >= 0 ? name.substring (0, dot) : name;
    const auto extension = dot >= 0 ? name.substring (dot) : juce::String();
    return file.getSiblingFile (stem + "[" + juce::String (n) + "]" + extension);
}
