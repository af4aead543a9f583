#pragma once

// The firmware images the maker ships inside the updater, written as recipes. An image is laid out
// as the products' Cortex-M processors expect it: the vector table first (the initial stack
// pointer at the top of RAM, then odd Thumb handler addresses inside the image's own flash range),
// with the packed version in the reserved entry at byte offset 32 and its one's complement at 34;
// the code after the table is pseudo-random bytes from a fixed seed. The updater's build generates
// its compiled-in images from these, and the simulated products compare their flash with the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim
{
struct FirmwareImageRecipe
{
    const char* fileName;
    int size;
    std::uint8_t major, minor, patch;
    std::uint32_t seed;
    std::uint32_t flashAddress;   // where the bootloader places the image
    std::uint32_t stackTop;       // the end of RAM
    int interruptCount;           // device interrupts after the 16 system entries
};

/** By product index: KQ-7, Orvane, Halvex Pro. */
inline constexpr FirmwareImageRecipe firmwareImageRecipes[] = {
    { "FirmwareKQ7.bin", 0x5800, 1, 2, 3, 0x4B513707u, 0x08002000u, 0x20002000u, 32 },
    { "FirmwareOrvane.bin", 0x5800, 1, 0, 1, 0x4F52564Eu, 0x08002000u, 0x20002000u, 32 },
    { "FirmwareHalvexPro.bin", 0x1F8000, 2, 0, 4, 0x48565850u, 0x08008000u, 0x20008000u, 82 },
};

/** Byte offset of the packed version (major << 8 | minor << 4 | patch, little-endian) in an image. */
inline constexpr int firmwareVersionOffset = 32;

inline std::uint16_t packFirmwareVersion (std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    return static_cast<std::uint16_t> (major << 8 | (minor & 0x0F) << 4 | (patch & 0x0F));
}

/** The recipe's image with another version and seed (the simulated products' older firmware). */
inline std::vector<std::uint8_t> makeFirmwareImage (const FirmwareImageRecipe& recipe, std::uint8_t major,
                                                    std::uint8_t minor, std::uint8_t patch, std::uint32_t seed)
{
    std::vector<std::uint8_t> image (static_cast<std::size_t> (recipe.size > 0 ? recipe.size : 0));

    // xorshift32: the same bytes on every machine and compiler.
    std::uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };

    for (std::size_t i = 0; i < image.size(); i += 4)
    {
        const auto word = next();
        for (std::size_t b = 0; b < 4 && i + b < image.size(); ++b)
            image[i + b] = static_cast<std::uint8_t> (word >> (8 * b));
    }

    const auto tableBytes = static_cast<std::size_t> (16 + recipe.interruptCount) * 4;
    if (image.size() < tableBytes + 64)
        return image;

    const auto putWord = [&image] (std::size_t entry, std::uint32_t value) {
        for (std::size_t b = 0; b < 4; ++b)
            image[entry * 4 + b] = static_cast<std::uint8_t> (value >> (8 * b));
    };

    // Handlers sit in the code after the table, halfword aligned, with the Thumb bit set.
    const auto codeBytes = static_cast<std::uint32_t> (image.size() - tableBytes);
    const auto handler = [&] {
        const auto offset = static_cast<std::uint32_t> (tableBytes) + (next() % codeBytes & ~1u);
        return recipe.flashAddress + offset + 1;
    };

    const auto defaultHandler = handler();
    putWord (0, recipe.stackTop);
    for (std::size_t entry = 1; entry < 16 + static_cast<std::size_t> (recipe.interruptCount); ++entry)
    {
        switch (entry)
        {
            case 7: case 9: case 10: case 13: putWord (entry, 0); break;   // reserved
            case 8: break;                                                 // the version, below
            case 1: case 2: case 3: case 11: case 14: case 15: putWord (entry, handler()); break;
            default: putWord (entry, next() % 3 == 0 ? handler() : defaultHandler); break;
        }
    }

    const auto packed = packFirmwareVersion (major, minor, patch);
    putWord (firmwareVersionOffset / 4, static_cast<std::uint32_t> (static_cast<std::uint16_t> (~packed)) << 16 | packed);
    return image;
}

inline std::vector<std::uint8_t> makeFirmwareImage (const FirmwareImageRecipe& recipe)
{
    return makeFirmwareImage (recipe, recipe.major, recipe.minor, recipe.patch, recipe.seed);
}
} // namespace sim
