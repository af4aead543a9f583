/*
 * Checks that each of the three compiled-in firmware images equals the image its simulator recipe
 * generates, byte for byte. It also checks that each image has the shape of a Cortex-M vector
 * table: an 8-byte-aligned stack pointer in the 0x2000xxxx range, zero reserved entries, odd
 * handler addresses inside the image's code, and a version word at entry 8.
 */
#include "FirmwareImages.h"
#include "sim/FirmwareImageRecipe.h"

#include <gtest/gtest.h>

namespace
{
// Reads the little-endian 32-bit word of table entry `entry`, so bytes 01 02 03 04 give
// 0x04030201. The top byte is widened to unsigned before its shift so it never lands in the sign
// bit of an int.
std::uint32_t wordAt (const std::uint8_t* image, int entry)
{
    const auto* p = image + entry * 4;
    return static_cast<std::uint32_t> (p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t> (p[3]) << 24;
}
}

// The compiled-in images look like what a Cortex-M boots: a vector table that the processor could
// start from, inside the range the image occupies, and the version where the updater reads it.
TEST (FirmwareImages, StartWithAVectorTableAndCarryTheirVersionAtOffset32)
{
    const std::pair<const char*, int> compiledIn[] = {
        { FirmwareImages::FirmwareKQ7_bin, FirmwareImages::FirmwareKQ7_binSize },
        { FirmwareImages::FirmwareOrvane_bin, FirmwareImages::FirmwareOrvane_binSize },
        { FirmwareImages::FirmwareHalvexPro_bin, FirmwareImages::FirmwareHalvexPro_binSize },
    };

    // compiledIn and firmwareImageRecipes are indexed together, so both must list the products in
    // the same order.
    for (int product = 0; product < 3; ++product)
    {
        const auto& recipe = sim::firmwareImageRecipes[product];
        SCOPED_TRACE (recipe.fileName);
        const auto* image = reinterpret_cast<const std::uint8_t*> (compiledIn[product].first);
        const int size = compiledIn[product].second;
        // ASSERT returns from the whole test body, so a size mismatch leaves the later products
        // unchecked.
        ASSERT_EQ (size, recipe.size);

        // Generated again, the same bytes: the simulated products flash exactly what ships.
        const auto again = sim::makeFirmwareImage (recipe);
        EXPECT_TRUE (std::equal (again.begin(), again.end(), image));

        const auto stack = wordAt (image, 0);
        EXPECT_EQ (stack & 0xFFFF0000u, 0x20000000u) << std::hex << stack;
        EXPECT_EQ (stack % 8, 0u);

        // 16 system entries plus the recipe's interrupts. Handlers must point past the table, so
        // with 48 entries code starts at flashAddress + 192.
        const int entries = 16 + recipe.interruptCount;
        const auto codeStart = recipe.flashAddress + static_cast<std::uint32_t> (entries * 4);
        const auto end = recipe.flashAddress + static_cast<std::uint32_t> (size);
        for (int entry = 1; entry < entries; ++entry)
        {
            const auto value = wordAt (image, entry);
            if (entry == 7 || entry == 9 || entry == 10 || entry == 13)
            {
                EXPECT_EQ (value, 0u) << "reserved entry " << entry;
            }
            else if (entry != 8)
            {
                // Bit 0 set marks a Thumb address, and the address must fall strictly between the
                // end of the table and the end of the image.
                EXPECT_TRUE ((value & 1) == 1 && value > codeStart && value < end)
                    << "entry " << entry << ": " << std::hex << value;
            }
        }

        const auto packed = sim::packFirmwareVersion (recipe.major, recipe.minor, recipe.patch);
        // The low half holds the packed version and the high half its 16-bit complement, so a
        // packed 0x1234 gives 0xEDCB1234.
        EXPECT_EQ (wordAt (image, 8), static_cast<std::uint32_t> (static_cast<std::uint16_t> (~packed)) << 16 | packed);
    }
}
