#include "device/ConsoleName.h"

#include <algorithm>

namespace ConsoleName
{
namespace
{
// The length of the well-formed UTF-8 character at bytes (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when the bytes there are not one.
std::size_t validCharacterLength (const std::uint8_t* bytes, std::size_t available)
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (length == 0)
        return 0;

    // The second byte's range is narrower after the leads that could start a forbidden form.
    const std::uint8_t secondLow = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t secondHigh = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;

    if (length > available || bytes[1] < secondLow || bytes[1] > secondHigh)
        return 0;

    for (std::size_t i = 2; i < length; ++i)
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;

    return length;
}
}

juce::String fit (const juce::String& text, int limit)
{
    const auto size = text.getNumBytesAsUTF8();
    return fromBytes (reinterpret_cast<const std::uint8_t*> (text.toRawUTF8()),
                      std::min (size, (std::size_t) juce::jmax (0, limit)));
}

juce::String fromBytes (const std::uint8_t* bytes, std::size_t size)
{
    std::size_t valid = 0;

    while (valid < size && bytes[valid] != 0)
    {
        const auto length = validCharacterLength (bytes + valid, size - valid);

        if (length == 0)
            break;

        valid += length;
    }

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) valid);
}
}
