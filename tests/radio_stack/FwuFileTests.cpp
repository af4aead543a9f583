/*
 * Tests the reading of firmware update files: the CRC helper, link date comparison and decoding,
 * module type names, and FwuFile parsing through fwuReadHeader, fwuReadRanges and fwuReadBlock.
 * Each fixture test writes bytes made by the builder to a temporary file and opens it as an
 * FwuFile. It then checks what the readers accept and where each range's data lies, and that each
 * broken file in the cases is refused with no ranges kept.
 */
#include "radio_stack/FwuFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace radiotest;

namespace
{
// Gives n bytes counting up from first, wrapping at 256, so each range's data shows by its first
// byte.
std::vector<std::uint8_t> bytesOf (std::size_t n, std::uint8_t first = 1)
{
    std::vector<std::uint8_t> data (n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<std::uint8_t> (first + i);
    return data;
}

class FwuFileTest : public ::testing::Test
{
protected:
    // The process id in the name keeps parallel test processes apart; cases within one test reuse
    // and overwrite the same file.
    std::string path = (std::filesystem::temp_directory_path() / ("fwu-test-" + std::to_string (::getpid()) + ".fwu")).string();

    // Writes the bytes before opening, so the FwuFile sees this case's contents.
    FwuFile fileWith (const std::vector<std::uint8_t>& bytes)
    {
        writeFile (path, bytes);
        return FwuFile (path);
    }

    // Removes the file after each test, including one that failed.
    void TearDown() override { std::filesystem::remove (path); }
};
}

TEST (Crc16, CheckValues)
{
    const char* text = "123456789";
    EXPECT_EQ (crc16Ccitt (reinterpret_cast<const std::uint8_t*> (text), std::strlen (text)), 0x29B1);
    // Empty input returns the initial value 0xFFFF unchanged.
    EXPECT_EQ (crc16Ccitt (nullptr, 0), 0xFFFF);

    // Piece by piece gives the same as all at once.
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (text);
    // Passing the CRC of the first four bytes into the update call for the other five must equal
    // one pass over all nine.
    EXPECT_EQ (crc16CcittUpdate (crc16Ccitt (bytes, 4), bytes + 4, 5), 0x29B1);
}

TEST (LinkDate, ComparedFromTheYearOnAndDecoded)
{
    // Each byte's hex digits read as decimal, so 0x24 is 2024 and 0x05 is May, as the decoded
    // values below confirm.
    const FwuLinkDate base { 0x24, 0x05, 0x17, 0x10, 0x30 };
    EXPECT_EQ (compareLinkDates (base, base), 0);
    EXPECT_LT (compareLinkDates (base, { 0x24, 0x05, 0x17, 0x10, 0x31 }), 0);
    // The year counts most: an earlier year compares lower even though its month, day, hour and
    // minute are all larger.
    EXPECT_GT (compareLinkDates (base, { 0x23, 0x12, 0x31, 0x23, 0x59 }), 0);

    const auto d = decodeLinkDate (base);
    EXPECT_EQ (std::vector<int> ({ d.year, d.month, d.day, d.hour, d.minute }), std::vector<int> ({ 2024, 5, 17, 10, 30 }));
}

TEST (ModuleTypeName, ListsOnlyTheKnownIds)
{
    // Checks the first and last known ids and one id just outside each end; 0x6A, 0x6B and 0x6C
    // share one name.
    EXPECT_STREQ (moduleTypeName (0x0D9A0044), "Radio 0x0D9A0044");
    EXPECT_STREQ (moduleTypeName (0x0D9A006B), moduleTypeName (0x0D9A006A));
    EXPECT_STREQ (moduleTypeName (0x0D9A006C), moduleTypeName (0x0D9A006A));
    EXPECT_STREQ (moduleTypeName (0x0D9A009B), "Radio 0x0D9A009B");
    EXPECT_EQ (moduleTypeName (0x0D9A0043), nullptr);
    EXPECT_EQ (moduleTypeName (0x0D9A009C), nullptr);
}

// A range of n data bytes takes 12 + n + (n & 3) bytes: the hi image's first range starts right
// after the lo image's one.
TEST_F (FwuFileTest, RangeLengthFollowsItsPadding)
{
    // Each pair is the data bytes and the whole range length, 12 + n + (n & 3). Then 6 gives 20
    // and 7 gives 22, but 8 gives 20 again because 8 & 3 is 0.
    const std::pair<int, int> cases[] = { { 5, 18 }, { 6, 20 }, { 7, 22 }, { 8, 20 } };

    for (const auto& [dataBytes, rangeLength] : cases)
    {
        SCOPED_TRACE (dataBytes);
        ImageData lo { 0, 0x100, 1, {}, { { 0x10, bytesOf (static_cast<std::size_t> (dataBytes)) } } };
        ImageData hi { 0, 0x100, 2, {}, { { 0x20, bytesOf (3, 0x80) } } };
        auto file = fileWith (fwuBytes (lo, hi));

        ASSERT_TRUE (fwuReadRanges (file));
        ASSERT_EQ (file.loRanges.size(), 1u);
        ASSERT_EQ (file.hiRanges.size(), 1u);
        // Range data starts after the 64-byte header and the range's own 8 bytes of address and
        // size.
        EXPECT_EQ (file.loRanges[0].dataOffset, 64u + 8u);
        EXPECT_EQ (file.hiRanges[0].dataOffset, 64u + static_cast<unsigned> (rangeLength) + 8u);
        EXPECT_EQ (file.hiRanges[0].address, 0x20u);
        EXPECT_EQ (file.hiRanges[0].size, 3u);
    }
}

TEST_F (FwuFileTest, OnlyBytesUnderTheHeaderCrcCount)
{
    // One lo image with no ranges; the hi entry is all zero apart from its fixed offset.
    const auto good = fwuBytes ({ 0x1000, 0x2000, 0x0D9A0044, {}, {} });

    // Bytes 62 and 63 lie past the CRC at 60-61, so changing them keeps the header valid.
    for (const std::size_t at : { 62u, 63u })
    {
        auto bytes = good;
        bytes[at] ^= 0xFF;
        auto file = fileWith (bytes);
        EXPECT_NE (fwuReadHeader (file), nullptr) << "byte " << at;
    }

    // Byte 3 holds no checked value, but it lies under the CRC like the rest of bytes 0-59.
    auto anyByte3 = good;
    anyByte3[3] = 0x7E;
    resealHeader (anyByte3);
    auto resealed = fileWith (anyByte3);
    EXPECT_NE (fwuReadHeader (resealed), nullptr);

    // Byte 0 breaks the magic, bytes 2, 3, 10 and 59 break the CRC over 0-59, and byte 60 is the
    // CRC itself. Each change makes the header invalid.
    for (const std::size_t at : { 0u, 2u, 3u, 10u, 59u, 60u })
    {
        auto bytes = good;
        bytes[at] ^= 0x01;
        auto file = fileWith (bytes);
        EXPECT_EQ (fwuReadHeader (file), nullptr) << "byte " << at;
    }

    auto file = fileWith (good);
    const auto* header = fwuReadHeader (file);
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->lo.start, 0x1000u);
    EXPECT_EQ (header->lo.size, 0x2000u);
    EXPECT_EQ (header->lo.deviceId, 0x0D9A0044u);
    EXPECT_EQ (header->lo.offset, 0x100u);
}

TEST_F (FwuFileTest, BlockReadSkipsGapsAndStopsAtARangesEnd)
{
    // Two 16-byte ranges with a gap between them: data positions 0-15 belong to 0x1000 and 16-31
    // to 0x2000.
    ImageData lo { 0, 0x10000, 1, {}, { { 0x1000, bytesOf (16, 0x00) }, { 0x2000, bytesOf (16, 0x40) } } };
    auto file = fileWith (fwuBytes (lo));
    ASSERT_TRUE (fwuReadRanges (file));

    struct Case
    {
        // address and length go in and come back as the block actually found; position is where
        // that block sits among the image's data bytes.
        std::uint32_t address, length;
        std::uint32_t blockAddress, blockLength;
        std::uint64_t position;
        std::uint8_t firstByte;
    };
    const Case cases[] = {
        { 0x0000, 8, 0x1000, 8, 0, 0x00 },     // before the first range: its start
        { 0x1004, 8, 0x1004, 8, 4, 0x04 },     // inside
        { 0x1008, 32, 0x1008, 8, 8, 0x08 },    // reaching past the end: cut there
        { 0x1800, 32, 0x2000, 16, 16, 0x40 },  // in the gap: the next range
        { 0x200F, 4, 0x200F, 1, 31, 0x4F },    // the last byte
        { 0x3000, 8, 0, 0, 32, 0 },            // past every range: nothing, the total
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        std::uint8_t buffer[64] = {};
        auto address = c.address;
        auto length = c.length;
        // For 0x1800, which lies in the gap, the address moves on to 0x2000 and the length becomes
        // all 16 bytes, at position 16. Past every range the length becomes 0 and the result is
        // the total, 32.
        EXPECT_EQ (fwuReadBlock (file, file.loRanges, address, buffer, length), c.position);
        EXPECT_EQ (address, c.blockAddress);
        EXPECT_EQ (length, c.blockLength);
        // With nothing read, the buffer holds no data to check.
        if (length > 0)
        {
            EXPECT_EQ (buffer[0], c.firstByte);
        }
    }
}

TEST_F (FwuFileTest, BrokenFilesAreRefused)
{
    const ImageData lo { 0, 0x100, 1, {}, { { 0x10, bytesOf (20) }, { 0x40, bytesOf (9) } } };
    const auto good = fwuBytes (lo);

    // Changes the lo range count at byte 28 and reseals, so the header passes and only the range
    // reader meets the fault.
    auto withRangeCount = [&] (std::uint32_t count) {
        auto b = good;
        putLe32 (b, 4 + 24, count);
        resealHeader (b);
        return b;
    };
    // Range headers are not under the header CRC, so no reseal is needed.
    auto withFirstRangeSize = [&] (std::uint32_t size) {
        auto b = good;
        putLe32 (b, 64 + 4, size);
        return b;
    };

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool headerValid;
    };
    // headerValid shows whether the fault lies in the header or only in the ranges. The range-CRC
    // case flips byte 64 + 8 + 3, the fourth data byte of the first range.
    std::vector<Case> cases = {
        { "empty", {}, false },
        { "shorter than the header", std::vector<std::uint8_t> (good.begin(), good.begin() + 63), false },
        { "not FWU", [&] { auto b = good; b[0] = 'X'; resealHeader (b); return b; }(), false },
        { "bad header CRC", [&] { auto b = good; b[60] ^= 1; return b; }(), false },
        { "bad range CRC", [&] { auto b = good; b[64 + 8 + 3] ^= 1; return b; }(), true },
        { "last range cut short", std::vector<std::uint8_t> (good.begin(), good.end() - 1), true },
        { "one range more than present", withRangeCount (3), true },
        { "huge range count", withRangeCount (0xFFFFFFFF), true },
        { "range size past the end", withFirstRangeSize (1000), true },
        { "range size near 4 GiB", withFirstRangeSize (0xFFFFFFFE), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto file = fileWith (c.bytes);
        EXPECT_EQ (fwuReadHeader (file) != nullptr, c.headerValid);
        // Whatever the fault, reading ranges fails and leaves both lists empty, even when the
        // first range was sound.
        EXPECT_FALSE (fwuReadRanges (file));
        EXPECT_TRUE (file.loRanges.empty());
        EXPECT_TRUE (file.hiRanges.empty());
    }

    // A file that cannot be opened fails both readers, as a broken file does.
    FwuFile missing ("/nonexistent/none.fwu");
    EXPECT_EQ (fwuReadHeader (missing), nullptr);
    EXPECT_FALSE (fwuReadRanges (missing));
}
