/*
 * Formats one trace line per mail and hands it to gfTrace.
 */
#include "engine/radio/GfApiTrace.h"

#include "engine/radio/GfTrace.h"

#include <algorithm>
#include <cstdio>

void GfApiTrace::traceMail (bool sent, std::uint8_t programId, const std::uint8_t* mail, std::size_t length)
{
    constexpr std::size_t shown = 24;

    // Room for 24 bytes at three characters each, the " .." marker and the terminator.
    char bytes[shown * 3 + 4] = {};
    std::size_t at = 0;
    for (std::size_t i = 0; i < std::min (length, shown); ++i)
        at += static_cast<std::size_t> (std::snprintf (bytes + at, sizeof (bytes) - at, " %02X", mail[i]));
    if (length > shown)
        std::snprintf (bytes + at, sizeof (bytes) - at, " ..");

    // The first two bytes, little-endian; 0 for a mail shorter than two.
    const unsigned primitive = length >= 2 ? static_cast<unsigned> (mail[0] | mail[1] << 8) : 0u;
    gfTrace ("%s P%u %04X [%u]%s", sent ? "TX" : "RX", programId, primitive, static_cast<unsigned> (length), bytes);
}
