/*
 * Walks the bytes once, front to back: a byte below 0x80 passes alone, a longer sequence's
 * continuation bytes are checked and folded into its code point, and any zero byte, bad lead,
 * truncation, overlong form, surrogate or value past U+10FFFF rejects the whole text.
 */
#include "files/StrictUtf8.h"

#include <cstdint>

bool isStrictUtf8 (const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    for (std::size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte gives the sequence's length and the smallest code point that needs it.
        std::size_t extra = 0;
        std::uint32_t code = 0, smallest = 0;

        if ((lead & 0xE0) == 0xC0)      { extra = 1; code = lead & 0x1Fu; smallest = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0Fu; smallest = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07u; smallest = 0x10000; }
        else return false;

        // Counts the bytes after the lead and cannot wrap, as i < size: with size 3 and a
        // three-byte lead at i 1, 3 - 1 - 1 = 1 < 2 fails.
        if (size - i - 1 < extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;

            code = (code << 6) | (bytes[i + k] & 0x3Fu);
        }

        // For example C0 80 folds to 0, below its smallest 0x80, an overlong zero.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}
