#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** One mail on its way out: the frame that carries it (DLE, big-endian size, sequence, 0, program
    id) followed by the mail itself (a 16-bit little-endian primitive and its parameters). */
struct GfMail
{
    static constexpr std::uint8_t dle = 0x10;
    static constexpr std::size_t frameHeaderSize = 6;
    /** The longest mail a frame's 16-bit size field (mail length + 3) can announce. */
    static constexpr std::size_t maxMailLength = 0xFFFF - 3;

    std::uint8_t traceBytes[2] {};
    std::uint16_t mailLength = 0;
    std::vector<std::uint8_t> frame;

    std::uint8_t* mail() { return frame.data() + frameHeaderSize; }
    const std::uint8_t* mail() const { return frame.data() + frameHeaderSize; }
};
