#pragma once

#include <cstdint>
#include <vector>

/** One mail on its way out: the frame that carries it (DLE, big-endian size, sequence, 0, program
    id) followed by the mail itself (a 16-bit little-endian primitive and its parameters). */
struct GfMail
{
    static constexpr std::uint8_t dle = 0x10;
    static constexpr std::size_t frameHeaderSize = 6;

    std::uint8_t traceBytes[2] {};
    std::uint16_t mailLength = 0;
    std::vector<std::uint8_t> frame;

    std::uint8_t* mail() { return frame.data() + frameHeaderSize; }
    const std::uint8_t* mail() const { return frame.data() + frameHeaderSize; }

    void put16 (std::size_t offset, std::uint16_t value)
    {
        mail()[offset] = static_cast<std::uint8_t> (value);
        mail()[offset + 1] = static_cast<std::uint8_t> (value >> 8);
    }
};
