/*
 * Reads radio update files: a 64-byte header with a lo and a hi image descriptor and a CRC, then
 * the lo image's ranges followed by the hi image's, each range an 8-byte head, its data and a
 * 4-byte trailer beginning with a CRC. fwuReadHeader caches the header in the FwuFile;
 * fwuReadRanges checks every range against the file's size and its CRC and fills both lists, from
 * which fwuReadBlock serves blocks by target address. A fixed table maps device ids to module type
 * names.
 */
#include "engine/radio/FwuFile.h"

#include "engine/radio/Crc16.h"

#include <algorithm>
#include <cstring>

namespace
{
std::uint32_t le32 (const std::uint8_t* p)
{
    // p[3] is shifted as an unsigned value, since shifting it into the top bit of an int could
    // overflow.
    return static_cast<std::uint32_t> (p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t> (p[3]) << 24;
}

int fromBcd (std::uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// p points at a 28-byte descriptor: offset, start, size and device id as little-endian words at
// 0-15, five link-date bytes at 16, the range count at 24.
FwuImageDescriptor parseDescriptor (const std::uint8_t* p)
{
    FwuImageDescriptor d;
    d.offset = le32 (p);
    d.start = le32 (p + 4);
    d.size = le32 (p + 8);
    d.deviceId = le32 (p + 12);
    std::copy (p + 16, p + 21, d.linkDate.begin());
    d.rangeCount = le32 (p + 24);
    return d;
}

bool openIfNeeded (FwuFile& file)
{
    if (file.handle == nullptr)
        file.handle.reset (std::fopen (file.path.c_str(), "rb"));
    return file.handle != nullptr;
}

bool readAt (FwuFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t length)
{
    // Seeks before every read, so no read depends on where an earlier one left the position; a
    // short read counts as failure.
    return openIfNeeded (file) && ::fseeko (file.handle.get(), static_cast<off_t> (offset), SEEK_SET) == 0
           && std::fread (buffer, 1, length, file.handle.get()) == length;
}

std::optional<std::uint64_t> fileSize (FwuFile& file)
{
    if (! openIfNeeded (file) || ::fseeko (file.handle.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const auto size = ::ftello (file.handle.get());
    if (size < 0)
        return std::nullopt;
    return static_cast<std::uint64_t> (size);
}

// Reads one image's ranges from position on. Every step is checked against the file's size in
// 64 bits, so a crafted count or size ends the walk instead of wrapping around or reading beyond.
bool readImageRanges (FwuFile& file, std::uint32_t count, std::uint64_t fileLength, std::uint64_t& position,
                      std::vector<FwuRange>& ranges)
{
    constexpr std::uint64_t headerBytes = 8, trailerBytes = 4;

    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint8_t head[headerBytes];
        if (position + headerBytes > fileLength || ! readAt (file, position, head, sizeof (head)))
            return false;

        const FwuRange range { le32 (head), le32 (head + 4), position + headerBytes };
        // The CRC trailer sits after the data plus size & 3 bytes: a 6-byte range with dataOffset
        // 100 has its CRC at 100 + 6 + 2 = 108, and the next range starts at 112.
        const std::uint64_t crcPosition = range.dataOffset + range.size + (range.size & 3);
        if (crcPosition + trailerBytes > fileLength)
            return false;

        // The CRC covers the 8-byte head and then the data, read 512 bytes at a time.
        auto crc = crc16Ccitt (head, sizeof (head));
        std::uint8_t chunk[512];
        for (std::uint64_t done = 0; done < range.size;)
        {
            const auto n = static_cast<std::size_t> (std::min<std::uint64_t> (sizeof (chunk), range.size - done));
            if (! readAt (file, range.dataOffset + done, chunk, n))
                return false;
            crc = crc16CcittUpdate (crc, chunk, n);
            done += n;
        }

        std::uint8_t stored[2];
        // The stored CRC is the trailer's first two bytes, little-endian; its other two are
        // skipped.
        if (! readAt (file, crcPosition, stored, sizeof (stored)) || crc != (stored[0] | stored[1] << 8))
            return false;

        ranges.push_back (range);
        position = crcPosition + trailerBytes;
    }
    return true;
}

struct ModuleTypeRange
{
    std::uint32_t first, last;
};

// Our own names for the module types, by DeviceId; the ids 0x0D9A006A to 0x0D9A006C are one type.
constexpr ModuleTypeRange moduleTypes[] = {
    { 0x0D9A0044, 0x0D9A0044 }, { 0x0D9A0045, 0x0D9A0045 }, { 0x0D9A0046, 0x0D9A0046 }, { 0x0D9A0047, 0x0D9A0047 },
    { 0x0D9A0048, 0x0D9A0048 }, { 0x0D9A0049, 0x0D9A0049 }, { 0x0D9A004A, 0x0D9A004A }, { 0x0D9A004B, 0x0D9A004B },
    { 0x0D9A004C, 0x0D9A004C }, { 0x0D9A004D, 0x0D9A004D }, { 0x0D9A004E, 0x0D9A004E }, { 0x0D9A004F, 0x0D9A004F },
    { 0x0D9A0050, 0x0D9A0050 }, { 0x0D9A0051, 0x0D9A0051 }, { 0x0D9A0052, 0x0D9A0052 }, { 0x0D9A0053, 0x0D9A0053 },
    { 0x0D9A0054, 0x0D9A0054 }, { 0x0D9A0055, 0x0D9A0055 }, { 0x0D9A0056, 0x0D9A0056 }, { 0x0D9A0057, 0x0D9A0057 },
    { 0x0D9A0058, 0x0D9A0058 }, { 0x0D9A0059, 0x0D9A0059 }, { 0x0D9A005A, 0x0D9A005A }, { 0x0D9A005B, 0x0D9A005B },
    { 0x0D9A005C, 0x0D9A005C }, { 0x0D9A005D, 0x0D9A005D }, { 0x0D9A005E, 0x0D9A005E }, { 0x0D9A006A, 0x0D9A006C },
    { 0x0D9A008C, 0x0D9A008C }, { 0x0D9A008D, 0x0D9A008D }, { 0x0D9A008E, 0x0D9A008E }, { 0x0D9A008F, 0x0D9A008F },
    { 0x0D9A0090, 0x0D9A0090 }, { 0x0D9A0091, 0x0D9A0091 }, { 0x0D9A0092, 0x0D9A0092 }, { 0x0D9A0093, 0x0D9A0093 },
    { 0x0D9A0094, 0x0D9A0094 }, { 0x0D9A0095, 0x0D9A0095 }, { 0x0D9A0096, 0x0D9A0096 }, { 0x0D9A0097, 0x0D9A0097 },
    { 0x0D9A0098, 0x0D9A0098 }, { 0x0D9A0099, 0x0D9A0099 }, { 0x0D9A009A, 0x0D9A009A }, { 0x0D9A009B, 0x0D9A009B },
};

// "Radio 0x0D9A0044": short enough for the 19 characters of a device record.
const std::vector<std::string>& moduleTypeNames()
{
    // Built once, in the table's order, so index i names moduleTypes[i]; the strings live as long
    // as the program, which keeps the returned c_str() valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& type : moduleTypes)
        {
            char text[20];
            std::snprintf (text, sizeof (text), "Radio 0x%08X", static_cast<unsigned> (type.first));
            list.emplace_back (text);
        }
        return list;
    }();
    return names;
}
}

int compareLinkDates (const FwuLinkDate& a, const FwuLinkDate& b)
{
    // A plain byte comparison orders the dates, because each BCD byte sorts like its decimal value
    // and the most significant field comes first.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

DecodedLinkDate decodeLinkDate (const FwuLinkDate& date)
{
    return { 2000 + fromBcd (date[0]), fromBcd (date[1]), fromBcd (date[2]), fromBcd (date[3]), fromBcd (date[4]) };
}

const char* moduleTypeName (std::uint32_t deviceId)
{
    for (std::size_t i = 0; i < std::size (moduleTypes); ++i)
        if (deviceId >= moduleTypes[i].first && deviceId <= moduleTypes[i].last)
            return moduleTypeNames()[i].c_str();
    return nullptr;
}

const FwuHeader* fwuReadHeader (FwuFile& file)
{
    if (! file.headerRead)
    {
        file.loRanges.clear();
        file.hiRanges.clear();
        // On a failed read headerRead stays false, so a later call reads again.
        if (! readAt (file, 0, file.header.bytes.data(), FwuHeader::size))
            return nullptr;

        // The file is closed after the header; fileSize and readAt reopen it when needed.
        file.handle.reset();
        file.header.lo = parseDescriptor (file.header.bytes.data() + 4);
        file.header.hi = parseDescriptor (file.header.bytes.data() + 32);
        file.headerRead = true;
    }

    const auto* b = file.header.bytes.data();
    if (std::memcmp (b, "FWU", 3) != 0 || crc16Ccitt (b, 60) != (b[60] | b[61] << 8))
        return nullptr;
    return &file.header;
}

bool fwuReadRanges (FwuFile& file)
{
    file.loRanges.clear();
    file.hiRanges.clear();

    const auto* header = fwuReadHeader (file);
    const auto length = fileSize (file);
    if (header == nullptr || ! length)
        return false;

    // The lo ranges start right after the header, and readImageRanges leaves position where the hi
    // ranges start.
    std::uint64_t position = FwuHeader::size;
    if (readImageRanges (file, header->lo.rangeCount, *length, position, file.loRanges)
        && readImageRanges (file, header->hi.rangeCount, *length, position, file.hiRanges))
        return true;

    // A failed walk may have added some ranges; both lists are emptied so no partial list remains.
    file.loRanges.clear();
    file.hiRanges.clear();
    return false;
}

std::uint64_t fwuReadBlock (FwuFile& file, const std::vector<FwuRange>& ranges, std::uint32_t& address,
                            std::uint8_t* buffer, std::uint32_t& length)
{
    std::uint64_t passed = 0;

    for (const auto& range : ranges)
    {
        const std::uint64_t end = static_cast<std::uint64_t> (range.address) + range.size;
        std::uint64_t distance = 0;

        // Per range: starting at or above address moves address up to its start; holding address
        // gives the distance into it; ending at or below address adds its size to passed and the
        // walk goes on.
        if (range.address >= address)
            address = range.address;
        else if (address < end)
            distance = address - range.address;
        else
        {
            passed += range.size;
            continue;
        }

        // Example: ranges 0x1000 size 0x100 and 0x2000 size 0x200, address 0x1800, length 512: the
        // first is passed (0x100), address becomes 0x2000, length stays 512 and the result is
        // 0x100.
        length = static_cast<std::uint32_t> (std::min<std::uint64_t> (length, range.size - distance));
        if (! readAt (file, range.dataOffset + distance, buffer, length))
            length = 0;
        return passed + distance;
    }

    address = 0;
    length = 0;
    return passed;
}
