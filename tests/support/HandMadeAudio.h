#pragma once

// Audio files made or altered by hand, to say what no writer would: an AIFF at any 80-bit sample
// rate, a FLAC stream header claiming any length.

#include <juce_core/juce_core.h>

#include <cstdint>

/** The bytes of a 16-bit mono AIFF file: frames frames of samples (big-endian, 2 bytes a frame) at
    the sample rate given as the 10 bytes of an 80-bit extended number. */
inline juce::MemoryBlock monoAiff (const std::uint8_t (&rate)[10], int frames, const juce::MemoryBlock& samples)
{
    juce::MemoryOutputStream comm, sound, body, aiff;
    comm.writeShortBigEndian (1);
    comm.writeIntBigEndian (frames);
    comm.writeShortBigEndian (16);
    comm.write (rate, sizeof (rate));
    sound.writeIntBigEndian (0);
    sound.writeIntBigEndian (0);
    sound << samples;

    body.write ("AIFFCOMM", 8);
    body.writeIntBigEndian ((int) comm.getDataSize());
    body << comm.getMemoryBlock();
    body.write ("SSND", 4);
    body.writeIntBigEndian ((int) sound.getDataSize());
    body << sound.getMemoryBlock();
    aiff.write ("FORM", 4);
    aiff.writeIntBigEndian ((int) body.getDataSize());
    aiff << body.getMemoryBlock();
    return aiff.getMemoryBlock();
}

/** Writes the 36-bit sample count into the stream header of FLAC file bytes (after "fLaC" and the
    block header); 0 says that the length is not known. False when the bytes are too short. */
inline bool claimFlacLength (juce::MemoryBlock& bytes, std::uint64_t frames)
{
    if (bytes.getSize() < 26)
        return false;

    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    b[21] = (std::uint8_t) ((b[21] & 0xF0) | ((frames >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        b[22 + i] = (std::uint8_t) (frames >> (24 - 8 * i));
    return true;
}
