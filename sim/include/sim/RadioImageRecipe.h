#pragma once

// The two radio-module images the updater ships, written as recipes: for each, the device of the
// simulated module it serves (number, type id, address range, link date) and the data ranges it
// fills, with pseudo-random bytes from a fixed seed and the firmware version at byte offset 32 of
// the image's data. The updater's build turns them into update files; the simulated module holds
// the same devices and compares its flash with the same bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim
{
struct RadioRangeRecipe
{
    std::uint32_t address;
    std::uint32_t size;
};

struct RadioImageRecipe
{
    const char* fileName;
    std::uint16_t deviceNr;
    std::uint32_t deviceId;
    std::uint32_t targetData;
    std::uint32_t rangeStart, rangeSize;
    std::array<std::uint8_t, 5> linkDate;   // BCD: year (20YY), month, day, hour, minute
    std::array<RadioRangeRecipe, 2> ranges;
    int rangeCount;
    std::uint32_t seed;
};

/** The version the shipped images carry, and where in an image's data it sits (16 bits,
    little-endian). */
inline constexpr std::uint16_t radioImageVersion = 0x116;
inline constexpr std::size_t radioVersionOffset = 32;

/** Device 0 is the module's main device; its image data start at the device's range start. The
    update files are 579,584 and 276,480 bytes long. */
inline constexpr RadioImageRecipe radioImageRecipes[] = {
    { "RadioImageA.fwu", 0, 0x0D9A0050, 0x00000001, 0x00010000, 0x000A0000, { 0x24, 0x11, 0x05, 0x14, 0x20 },
      { { { 0x00010000, 262144 }, { 0x00060000, 317352 } } }, 2, 0x52414441u },
    { "RadioImageB.fwu", 1, 0x0D9A0091, 0x00000002, 0x00008000, 0x00050000, { 0x24, 0x11, 0x05, 0x14, 0x25 },
      { { { 0x00008000, 276404 }, { 0, 0 } } }, 1, 0x52414442u },
};

/** CRC-16 with polynomial 0x1021 and initial value 0xFFFF, as the module computes it. */
inline std::uint16_t radioCrc16 (const std::uint8_t* data, std::size_t length, std::uint16_t crc = 0xFFFF)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        crc = static_cast<std::uint16_t> (crc ^ data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t> ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

/** The image's data: its ranges laid end to end. */
inline std::vector<std::uint8_t> radioImageData (const RadioImageRecipe& recipe)
{
    std::size_t total = 0;
    for (int i = 0; i < recipe.rangeCount; ++i)
        total += recipe.ranges[static_cast<std::size_t> (i)].size;

    std::vector<std::uint8_t> data (total);
    // xorshift32: the same bytes on every machine and compiler.
    std::uint32_t state = recipe.seed;
    for (auto& byte : data)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t> (state >> 11);
    }
    data[radioVersionOffset] = static_cast<std::uint8_t> (radioImageVersion);
    data[radioVersionOffset + 1] = static_cast<std::uint8_t> (radioImageVersion >> 8);
    return data;
}

/** The update file: a header whose lo image serves the recipe's device (the hi image is empty),
    then one entry per range: address, size, data, size & 3 padding bytes, CRC, two spare bytes. */
inline std::vector<std::uint8_t> radioUpdateFile (const RadioImageRecipe& recipe)
{
    const auto put32 = [] (std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (value >> (8 * i));
    };

    std::vector<std::uint8_t> file (64, 0);
    file[0] = 'F';
    file[1] = 'W';
    file[2] = 'U';
    put32 (file, 4, 64);
    put32 (file, 8, recipe.rangeStart);
    put32 (file, 12, recipe.rangeSize);
    put32 (file, 16, recipe.deviceId);
    for (std::size_t i = 0; i < recipe.linkDate.size(); ++i)
        file[20 + i] = recipe.linkDate[i];
    put32 (file, 28, static_cast<std::uint32_t> (recipe.rangeCount));
    const auto headerCrc = radioCrc16 (file.data(), 60);
    file[60] = static_cast<std::uint8_t> (headerCrc);
    file[61] = static_cast<std::uint8_t> (headerCrc >> 8);

    const auto data = radioImageData (recipe);
    std::size_t taken = 0;
    for (int i = 0; i < recipe.rangeCount; ++i)
    {
        const auto& range = recipe.ranges[static_cast<std::size_t> (i)];
        std::vector<std::uint8_t> entry (8);
        put32 (entry, 0, range.address);
        put32 (entry, 4, range.size);
        entry.insert (entry.end(), data.begin() + static_cast<long> (taken), data.begin() + static_cast<long> (taken + range.size));
        taken += range.size;
        const auto crc = radioCrc16 (entry.data(), entry.size());
        entry.insert (entry.end(), range.size & 3, 0);
        entry.insert (entry.end(), { static_cast<std::uint8_t> (crc), static_cast<std::uint8_t> (crc >> 8), 0, 0 });
        file.insert (file.end(), entry.begin(), entry.end());
    }
    return file;
}
} // namespace sim
