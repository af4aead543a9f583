#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

/** What the first bytes of a sound file say of the file's own length. A WAV or AIFF file is one
    chunk that records its size: "RIFF" (little-endian) or "RIFX" and "FORM" (big-endian) give it in
    their header, an RF64 file in its "ds64" chunk, which comes first. Other formats (FLAC, MP3,
    Ogg) say nothing of the length of the file. */
namespace SoundFileHeader
{
/** The most of a file's start that declaredLength looks at. */
constexpr std::size_t bytesNeeded = 28;

/** The length in bytes that a file beginning with the size bytes at head declares for itself,
    its outer chunk rounded up to even; nothing when it declares none. */
std::optional<juce::int64> declaredLength (const void* head, std::size_t size);
}
