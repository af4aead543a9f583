#pragma once

#include <juce_core/juce_core.h>

/** One sound pad of the console, as the application mirrors it. A plain value: the live model
    (ShowData) hands out copies of it. */
struct PadData
{
    /** Playback styles as the console numbers them. */
    enum PlayStyle
    {
        replay = 0,
        play = 1,
        latch = 2,
        pause = 3
    };

    static constexpr juce::uint32 defaultColour = 0xffd3d3d3;

    int playStyle = latch;
    juce::uint32 colour = defaultColour;   // ARGB
    juce::String name;                     // at most 16 bytes as the console keeps it
    int jingleSize = 0;                    // bytes of sound on the console, 0 when the pad is empty
    juce::String crc;                      // the sound key (see makeSoundKey), empty when unknown
    bool normalise = false;                // peak-normalise the sound when it is copied back
};
