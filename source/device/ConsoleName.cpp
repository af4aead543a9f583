/*
 * Fits console names into byte limits without leaving broken UTF-8.
 */
#include "device/ConsoleName.h"

#include "device/StrictUtf8.h"

#include <algorithm>

namespace ConsoleName
{
// Cuts to limit UTF-8 bytes, with a negative limit treated as zero; fromBytes then drops any
// character split by the cut.
juce::String fit (const juce::String& text, int limit)
{
    const auto size = text.getNumBytesAsUTF8();
    return fromBytes (reinterpret_cast<const std::uint8_t*> (text.toRawUTF8()),
                      std::min (size, (std::size_t) juce::jmax (0, limit)));
}

juce::String fromBytes (const std::uint8_t* bytes, std::size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) strictUtf8PrefixLength (bytes, size));
}
}
