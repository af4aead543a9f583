#include "files/MakeUniqueFile.h"

juce::File makeUniqueFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return file;

    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    const auto stem = dot >= 0 ? name.substring (0, dot) : name;
    const auto extension = dot >= 0 ? name.substring (dot) : juce::String();

    for (int n = 1;; ++n)
    {
        const auto candidate = file.getSiblingFile (stem + "[" + juce::String (n) + "]" + extension);

        if (! candidate.existsAsFile())
            return candidate;
    }
}
