#pragma once

#include <cstddef>
#include <cstdint>

/** CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
    It protects the update files and the blocks the radio module asks to compare. */
std::uint16_t crc16Ccitt (const std::uint8_t* data, std::size_t length);

/** Goes on with a CRC over more data, for data read piece by piece. */
std::uint16_t crc16CcittUpdate (std::uint16_t crc, const std::uint8_t* data, std::size_t length);
