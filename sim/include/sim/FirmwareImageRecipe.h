#pragma once

// The firmware images the maker ships inside the updater, written as recipes: a size, the packed
// version at byte offset 32 (its one's complement at 34) and pseudo-random bytes from a fixed seed
// everywhere else. The updater's build generates its compiled-in images from these, and the
// simulated products compare their flash with the same bytes.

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
};

/** By product index: KQ-7, Orvane, Halvex Pro. */
inline constexpr FirmwareImageRecipe firmwareImageRecipes[] = {
    { "FirmwareKQ7.bin", 0x5800, 1, 2, 3, 0x4B513707u },
    { "FirmwareOrvane.bin", 0x5800, 1, 0, 1, 0x4F52564Eu },
    { "FirmwareHalvexPro.bin", 0x1F8000, 2, 0, 4, 0x48565850u },
};

/** Byte offset of the packed version (major << 8 | minor << 4 | patch, little-endian) in an image. */
inline constexpr int firmwareVersionOffset = 32;

inline std::uint16_t packFirmwareVersion (std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    return static_cast<std::uint16_t> (major << 8 | (minor & 0x0F) << 4 | (patch & 0x0F));
}

inline std::vector<std::uint8_t> makeFirmwareImage (int size, std::uint8_t major, std::uint8_t minor,
                                                    std::uint8_t patch, std::uint32_t seed)
{
    std::vector<std::uint8_t> image (static_cast<std::size_t> (size > 0 ? size : 0));

    // xorshift32: the same bytes on every machine and compiler.
    std::uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
    for (std::size_t i = 0; i < image.size(); ++i)
    {
        if (i % 4 == 0)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
        }
        image[i] = static_cast<std::uint8_t> (state >> (8 * (i % 4)));
    }

    if (image.size() >= firmwareVersionOffset + 4)
    {
        const auto packed = packFirmwareVersion (major, minor, patch);
        const auto complement = static_cast<std::uint16_t> (~packed);
        image[firmwareVersionOffset] = static_cast<std::uint8_t> (packed);
        image[firmwareVersionOffset + 1] = static_cast<std::uint8_t> (packed >> 8);
        image[firmwareVersionOffset + 2] = static_cast<std::uint8_t> (complement);
        image[firmwareVersionOffset + 3] = static_cast<std::uint8_t> (complement >> 8);
    }

    return image;
}

inline std::vector<std::uint8_t> makeFirmwareImage (const FirmwareImageRecipe& recipe)
{
    return makeFirmwareImage (recipe.size, recipe.major, recipe.minor, recipe.patch, recipe.seed);
}
} // namespace sim
