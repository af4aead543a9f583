#pragma once

#include <juce_core/juce_core.h>

/** The text that names one pad sound in shows and in the sounds cache: the checksum and the size
    in decimal, each padded on the RIGHT with '0' to at least 8 characters, joined by "_". A
    checksum of 0 (no sound, or a failed read) gives the empty text. */
juce::String makeSoundKey (juce::uint32 checksum, juce::uint32 size);
