// Feeds arbitrary bytes to the update file reader as a file: reading must end, every range it
// accepts must lie inside the file, and every block read must stay inside its range.

#include "engine/radio/Crc16.h"
#include "engine/radio/FwuFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

void readBlocks (FwuFile& file, const std::vector<FwuRange>& ranges, std::uint64_t fileSize)
{
    std::uint64_t total = 0;
    for (const auto& range : ranges)
    {
        check (range.dataOffset + range.size <= fileSize);
        total += range.size;
    }

    std::uint8_t buffer[4096];
    for (const auto& range : ranges)
        for (const std::uint64_t offset : { std::uint64_t (0), std::uint64_t (range.size / 2), std::uint64_t (range.size) })
        {
            auto address = static_cast<std::uint32_t> (range.address + offset);
            std::uint32_t length = sizeof (buffer);
            const auto position = fwuReadBlock (file, ranges, address, buffer, length);
            check (length <= sizeof (buffer) && position <= total);
            if (length > 0)
                check (position + length <= total);
        }

    std::uint32_t address = 0xFFFFFFFF, length = sizeof (buffer);
    fwuReadBlock (file, ranges, address, buffer, length);
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const std::string path = [] {
        static std::string name = "/tmp/vant-fuzz-fwu-" + std::to_string (getpid()) + ".fwu";
        std::atexit ([] { std::remove (name.c_str()); });
        return name;
    }();

    // An odd byte 3 (which the reader ignores) asks for a correct header CRC, so that the ranges
    // behind the header are reached without the fuzzer having to find the CRC first.
    std::vector<std::uint8_t> bytes (data, data + size);
    if (size >= 64 && (bytes[3] & 1) != 0)
    {
        const auto crc = crc16Ccitt (bytes.data(), 60);
        bytes[60] = static_cast<std::uint8_t> (crc);
        bytes[61] = static_cast<std::uint8_t> (crc >> 8);
    }

    if (auto* out = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (bytes.data(), 1, bytes.size(), out);
        std::fclose (out);
    }

    FwuFile file (path);
    if (fwuReadHeader (file) == nullptr)
    {
        check (! fwuReadRanges (file));
        return 0;
    }

    if (fwuReadRanges (file))
    {
        readBlocks (file, file.loRanges, size);
        readBlocks (file, file.hiRanges, size);
    }
    else
        check (file.loRanges.empty() && file.hiRanges.empty());
    return 0;
}
