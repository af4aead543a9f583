#include "files/SoundFileHeader.h"

#include <cstring>

namespace SoundFileHeader
{
std::optional<juce::int64> declaredLength (const void* head, std::size_t size)
{
    const auto* bytes = static_cast<const char*> (head);
    const auto tagIs = [&] (std::size_t at, const char* tag) { return size >= at + 4 && std::memcmp (bytes + at, tag, 4) == 0; };

    juce::int64 chunk = -1;

    if (size >= 8 && tagIs (0, "RIFF"))
        chunk = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    else if (size >= 8 && (tagIs (0, "RIFX") || tagIs (0, "FORM")))
        chunk = (juce::int64) juce::ByteOrder::bigEndianInt (bytes + 4);
    else if (size >= bytesNeeded && tagIs (0, "RF64") && tagIs (12, "ds64"))
        chunk = (juce::int64) juce::jmin (juce::ByteOrder::littleEndianInt64 (bytes + 20), (juce::uint64) 1 << 62);

    if (chunk < 0)
        return std::nullopt;

    // The chunk's identifier and size come before it, and a chunk of odd size is padded.
    return 8 + chunk + (chunk & 1);
}
}
