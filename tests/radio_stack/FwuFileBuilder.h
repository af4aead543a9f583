/*
 * Builds firmware update files byte by byte for the tests. The file is a 64-byte header, holding a
 * magic, two image entries and a CRC over its first 60 bytes, followed by the lo image's ranges
 * and then the hi image's, each range with its own CRC. resealHeader lets a test change header
 * bytes and still pass the CRC check, and writeFile puts the bytes on disk for FwuFile to open.
 */
#pragma once

#include "engine/radio/Crc16.h"
#include "engine/radio/FwuFile.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace radiotest
{
// One address range of an image and the data to load there.
struct RangeData
{
    std::uint32_t address = 0;
    std::vector<std::uint8_t> data;
};

// Values for one image's header entry; its ranges are written after the header. linkDate defaults
// to a fixed packed date.
struct ImageData
{
    std::uint32_t start = 0, size = 0, deviceId = 0;
    FwuLinkDate linkDate { 0x24, 0x05, 0x17, 0x10, 0x30 };
    std::vector<RangeData> ranges;
};

// Writes v little-endian into four bytes of out that must already exist from at to at + 3.
inline void putLe32 (std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (v >> (8 * i));
}

/** The bytes of one range: address, size, data, size & 3 padding bytes, CRC, two spare bytes. */
inline std::vector<std::uint8_t> rangeBytes (const RangeData& range)
{
    const auto n = static_cast<std::uint32_t> (range.data.size());
    std::vector<std::uint8_t> out (8);
    putLe32 (out, 0, range.address);
    putLe32 (out, 4, n);
    out.insert (out.end(), range.data.begin(), range.data.end());
    // The CRC covers the address, the size and the data, but not the padding appended after it.
    const auto crc = crc16Ccitt (out.data(), out.size());
    // Pads by n & 3 bytes, so a range takes 12 + n + (n & 3) bytes in all: 5 data bytes give 8 + 5
    // + 1 + 4 = 18.
    out.insert (out.end(), n & 3, 0xAA);
    out.push_back (static_cast<std::uint8_t> (crc));
    out.push_back (static_cast<std::uint8_t> (crc >> 8));
    out.push_back (0x55);
    out.push_back (0x55);
    return out;
}

/** A valid update file with a lo and a hi image. */
inline std::vector<std::uint8_t> fwuBytes (const ImageData& lo, const ImageData& hi = {})
{
    std::vector<std::uint8_t> out (FwuHeader::size, 0);
    out[0] = 'F';
    out[1] = 'W';
    out[2] = 'U';
    // Image entries are 28 bytes from byte 4, lo at 4-31 and hi at 32-59. Byte 3 stays zero, and
    // bytes 60-61 are left for the CRC.
    std::size_t at = 4;
    for (const auto* image : { &lo, &hi })
    {
        // Every image's offset field gets 0x100, which the header test reads back.
        putLe32 (out, at, 0x100);
        putLe32 (out, at + 4, image->start);
        putLe32 (out, at + 8, image->size);
        putLe32 (out, at + 12, image->deviceId);
        std::copy (image->linkDate.begin(), image->linkDate.end(), out.begin() + static_cast<long> (at + 16));
        putLe32 (out, at + 24, static_cast<std::uint32_t> (image->ranges.size()));
        at += 28;
    }
    // Bytes 62 and 63 stay zero and lie outside the CRC.
    const auto crc = crc16Ccitt (out.data(), 60);
    out[60] = static_cast<std::uint8_t> (crc);
    out[61] = static_cast<std::uint8_t> (crc >> 8);

    // All lo ranges come first, then all hi ranges, in the counts written into the header entries.
    for (const auto* image : { &lo, &hi })
        for (const auto& range : image->ranges)
        {
            const auto bytes = rangeBytes (range);
            out.insert (out.end(), bytes.begin(), bytes.end());
        }
    return out;
}

/** Rewrites the header CRC after a test changed bytes 0-59. */
inline void resealHeader (std::vector<std::uint8_t>& bytes)
{
    const auto crc = crc16Ccitt (bytes.data(), 60);
    bytes[60] = static_cast<std::uint8_t> (crc);
    bytes[61] = static_cast<std::uint8_t> (crc >> 8);
}

inline void writeFile (const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Truncates, so a shorter file from a later case keeps no bytes of an earlier, longer one.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}
} // namespace radiotest
