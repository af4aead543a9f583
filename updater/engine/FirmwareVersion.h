#pragma once

#include <cstdint>

/** The firmware version of a USB product: major, minor, patch; all three 0xFF mark a missing
    version (the device gave none). */
struct FirmwareVersion
{
    std::uint8_t major = 0xFF;
    std::uint8_t minor = 0xFF;
    std::uint8_t patch = 0xFF;

    static constexpr FirmwareVersion missing() { return {}; }

    /** From the 16-bit packed form: major in the high byte, minor in bits 7-4, patch in bits 3-0. */
    static constexpr FirmwareVersion fromPacked (std::uint16_t packed)
    {
        return { static_cast<std::uint8_t> (packed >> 8), static_cast<std::uint8_t> ((packed >> 4) & 0x0F),
                 static_cast<std::uint8_t> (packed & 0x0F) };
    }

    /** From the two version bytes of a bootloader reply: data1 = major, data0 = 16 x minor + patch. */
    static constexpr FirmwareVersion fromReply (std::uint8_t data0, std::uint8_t data1)
    {
        return { data1, static_cast<std::uint8_t> (data0 >> 4), static_cast<std::uint8_t> (data0 & 0x0F) };
    }

    constexpr bool isMissing() const { return major == 0xFF && minor == 0xFF && patch == 0xFF; }

    /** The three bytes in one word, so a version can live in one atomic and is never read torn. */
    constexpr std::uint32_t toWord() const { return static_cast<std::uint32_t> (major << 16 | minor << 8 | patch); }

    static constexpr FirmwareVersion fromWord (std::uint32_t word)
    {
        return { static_cast<std::uint8_t> (word >> 16), static_cast<std::uint8_t> (word >> 8),
                 static_cast<std::uint8_t> (word) };
    }

    constexpr bool operator== (const FirmwareVersion& other) const
    {
        return major == other.major && minor == other.minor && patch == other.patch;
    }
};
