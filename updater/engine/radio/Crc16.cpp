/*
 * Computes the CRC table-driven, a byte at a time, most significant bit first; the table is built
 * once, on the first call.
 */
#include "engine/radio/Crc16.h"

#include <array>

namespace
{
std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i)
    {
        auto crc = static_cast<std::uint16_t> (i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t> ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}
}

std::uint16_t crc16CcittUpdate (std::uint16_t crc, const std::uint8_t* data, std::size_t length)
{
    static const auto table = makeTable();

    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t> ((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

std::uint16_t crc16Ccitt (const std::uint8_t* data, std::size_t length)
{
    return crc16CcittUpdate (0xFFFF, data, length);
}
