#include "device/SoundKey.h"

static juce::String padRightWithZeros (juce::uint32 value)
{
    // Stored keys were built this way, so right-padding (not leading zeros) must be kept.
    juce::String text (value);
    return text.paddedRight ('0', 8);
}

juce::String makeSoundKey (juce::uint32 checksum, juce::uint32 size)
{
    if (checksum == 0)
        return {};

    return padRightWithZeros (checksum) + "_" + padRightWithZeros (size);
}
