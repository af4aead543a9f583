#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** The one rule for pad and bank names, wherever they come from (typed, a dropped file, a show, the
    console itself): the console keeps at most 16 bytes of UTF-8, and a name is always whole,
    valid characters. */
namespace ConsoleName
{
/** The bytes of a name the console keeps. */
constexpr int maxBytes = 16;

/** The longest start of text whose UTF-8 fits in limit bytes, never ending inside a character. */
juce::String fit (const juce::String& text, int limit = maxBytes);

/** Text from size bytes a device sent: up to the first NUL, and only the whole, valid UTF-8
    characters before the first byte that is not (a cut or malformed character ends the text). */
juce::String fromBytes (const std::uint8_t* bytes, std::size_t size);
}
