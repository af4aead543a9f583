#include "device/StrictUtf8.h"

#include <cstdint>

namespace
{
// The length of the well-formed UTF-8 character at bytes (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when the bytes there are not one.
std::size_t validCharacterLength (const std::uint8_t* bytes, std::size_t available) noexcept
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (length == 0 || length > available)
        return 0;

    // The second byte's range is narrower after the leads that could start a forbidden form.
    const std::uint8_t secondLow = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t secondHigh = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;

    if (bytes[1] < secondLow || bytes[1] > secondHigh)
        return 0;

    for (std::size_t i = 2; i < length; ++i)
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;

    return length;
}
}

std::size_t strictUtf8PrefixLength (const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::size_t valid = 0;

    while (valid < size && bytes[valid] != 0)
    {
        const auto length = validCharacterLength (bytes + valid, size - valid);

        if (length == 0)
            break;

        valid += length;
    }

    return valid;
}

bool isStrictUtf8 (const void* data, std::size_t size) noexcept
{
    return strictUtf8PrefixLength (data, size) == size;
}
