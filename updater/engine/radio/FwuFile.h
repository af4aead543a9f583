#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** Link date of an image: five BCD bytes year (20YY), month, day, hour, minute. */
using FwuLinkDate = std::array<std::uint8_t, 5>;

/** Negative when a is earlier than b, 0 when equal, positive when later: the first differing byte,
    from the year on, decides. */
int compareLinkDates (const FwuLinkDate& a, const FwuLinkDate& b);

struct DecodedLinkDate
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

DecodedLinkDate decodeLinkDate (const FwuLinkDate& date);

/** The neutral name of a module type, or null for an id the table does not list. */
const char* moduleTypeName (std::uint32_t deviceId);

/** One image of an update file: the module type and address range it serves. */
struct FwuImageDescriptor
{
    std::uint32_t offset = 0;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t deviceId = 0;
    FwuLinkDate linkDate {};
    std::uint32_t rangeCount = 0;
};

struct FwuHeader
{
    static constexpr int size = 64;

    std::array<std::uint8_t, size> bytes {};
    FwuImageDescriptor lo, hi;
};

/** One data range: its target address, its size and where its data lie in the file. */
struct FwuRange
{
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    std::uint64_t dataOffset = 0;
};

/** An update file as the engine keeps it. The file is opened when first needed and closed once
    the header was read; the range lists hold what the last fwuReadRanges found. */
struct FwuFile
{
    explicit FwuFile (std::string pathToUse) : path (std::move (pathToUse)) {}

    std::string path;
    bool headerRead = false;
    FwuHeader header;
    std::vector<FwuRange> loRanges, hiRanges;

    struct Closer
    {
        void operator() (std::FILE* f) const { std::fclose (f); }
    };
    std::unique_ptr<std::FILE, Closer> handle;
};

/** Reads the header once (again after headerRead was cleared) and validates it: "FWU" and the CRC
    of bytes 0-59 at 60. Null when the file cannot be read or is not valid. */
const FwuHeader* fwuReadHeader (FwuFile& file);

/** Reads and validates both range lists. False, with both lists empty, when the header is missing,
    a range's CRC does not match, or the ranges do not fit in the file. */
bool fwuReadRanges (FwuFile& file);

/** Reads the block at address from one image's range list. A request in a gap moves address up to
    the next range; length (at most the buffer's size) is cut to the range's end. The result is the
    block's position within the image's data laid end to end. No range at or after the address:
    address and length 0, and the result is the image's total size. A failed read gives length 0. */
std::uint64_t fwuReadBlock (FwuFile& file, const std::vector<FwuRange>& ranges, std::uint32_t& address,
                            std::uint8_t* buffer, std::uint32_t& length);
