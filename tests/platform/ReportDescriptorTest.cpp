/*
 * Checks the report-descriptor parser against known descriptors and the capabilities Windows
 * reports for them: the top-level usage page and usage, one input, output and feature length, and
 * an input and output report id. It also checks the per-id length maps and whether each direction
 * uses numbered reports. Each length counts one byte for the report id, even when reports are
 * unnumbered, so a 64-byte report gives 65. Every prefix of each descriptor is parsed as well, to
 * show that cut-short input is read without harm. A last test enumerates real hidraw devices when
 * the machine has any.
 */
#include "ReportDescriptor.h"

#include "platform/Hid.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::hid::detail::ReportDescriptor;

namespace
{
// Forwards to ReportDescriptor::parse so that every test reaches the parser through one call.
ReportDescriptor parseReportDescriptor (const std::uint8_t* data, std::size_t length)
{
    return ReportDescriptor::parse (data, length);
}
} // namespace

namespace
{
// What Windows reports of a descriptor.
struct Capabilities
{
    // Lengths include the id byte and are 0 for a kind the descriptor has no report of; ids are 0
    // when that kind is unnumbered.
    int usagePage, usage, inputReportLength, outputReportLength, featureReportLength, inputReportId, outputReportId;
};

// One descriptor with what it should parse to; `what` names the case in SCOPED_TRACE output.
struct DescriptorCase
{
    const char* what;
    std::vector<std::uint8_t> bytes;
    Capabilities expected;
};

// In the numbered case the longest report of each kind sets its length (2048 + 1 = 2049), and the
// ids expected are 4 and 3, the lowest of each kind. After push and pop, the count of 32 is
// dropped, so the input uses 16 bytes (17) and the feature 32 (33). The crafted case must stop at
// 65535 instead of overflowing.
const DescriptorCase descriptorCases[] = {
    { "vendor-defined 64-byte interface",
      { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
        0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02,
        0x09, 0x03, 0x95, 0x40, 0x91, 0x02,
        0xC0 },
      { 0xFF00, 0x01, 65, 65, 0, 0, 0 } },
    { "numbered reports of 64 and 2048 bytes",
      { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
        0x85, 0x03, 0x09, 0x02, 0x96, 0x00, 0x08, 0x91, 0x02,   // output 3: 2048 bytes
        0x85, 0x04, 0x09, 0x03, 0x95, 0x40, 0x81, 0x02,         // input 4: 64 bytes
        0x85, 0x05, 0x09, 0x04, 0x95, 0x40, 0x91, 0x02,         // output 5: 64 bytes
        0x85, 0x06, 0x09, 0x05, 0x96, 0x00, 0x08, 0x81, 0x02,   // input 6: 2048 bytes
        0xC0 },
      { 0xFF00, 0x01, 2049, 2049, 0, 4, 3 } },
    { "boot keyboard",
      { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
        0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
        0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
        0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0 },
      { 0x0001, 0x06, 9, 2, 0, 0, 0 } },
    { "feature report after push and pop",
      { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x10,
        0xA4, 0x95, 0x20, 0x09, 0x02, 0xB1, 0x02, 0xB4,   // feature of 32 bytes inside push/pop
        0x09, 0x03, 0x81, 0x02,                            // input of 16 bytes after pop
        0xC0 },
      { 0xFF00, 0x01, 17, 0, 33, 0, 0 } },
    { "crafted reports longer than any report can be",
      { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
        0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF,   // size and count of 2^32 - 1
        0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x91, 0x02,
        0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0x7F, 0xB1, 0x02,         // 2^31 - 1 bytes
        0xC0 },
      { 0xFF00, 0x01, 65535, 65535, 65535, 0, 0 } },
};
} // namespace

TEST (ReportDescriptor, CapabilitiesOfKnownDescriptors)
{
    for (const auto& c : descriptorCases)
    {
        SCOPED_TRACE (c.what);
        const auto s = parseReportDescriptor (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (s.usagePage, c.expected.usagePage);
        EXPECT_EQ (s.usage, c.expected.usage);
        EXPECT_EQ (s.inputReportLength, c.expected.inputReportLength);
        EXPECT_EQ (s.outputReportLength, c.expected.outputReportLength);
        EXPECT_EQ (s.featureReportLength, c.expected.featureReportLength);
        EXPECT_EQ (s.inputReportId, c.expected.inputReportId);
        EXPECT_EQ (s.outputReportId, c.expected.outputReportId);
    }
}

// Numbered reports are keyed by their id; an unnumbered kind has one entry under key 0. Lengths
// again include the id byte.
TEST (ReportDescriptor, EveryReportIdKeepsItsLengthAndEachKindItsNumbering)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::map<int, int> inputLengths, outputLengths;
        bool inputNumbered, outputNumbered;
    };
    // In the mixed case the 9-byte input has no id, so it is keyed 0 with 10. Outputs 2 and 3 are
    // 10 and 513, and only outputs count as numbered.
    const Case cases[] = {
        { "numbered reports of 64 and 2048 bytes", descriptorCases[1].bytes,
          { { 4, 65 }, { 6, 2049 } }, { { 3, 2049 }, { 5, 65 } }, true, true },
        { "numbered outputs beside unnumbered inputs",
          { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
            0x95, 0x09, 0x09, 0x02, 0x81, 0x02,                 // input: 9 bytes, no id
            0x85, 0x02, 0x95, 0x09, 0x09, 0x03, 0x91, 0x02,     // output 2: 9 bytes
            0x85, 0x03, 0x96, 0x00, 0x02, 0x09, 0x04, 0x91, 0x02, // output 3: 512 bytes
            0xC0 },
          { { 0, 10 } }, { { 2, 10 }, { 3, 513 } }, false, true },
        { "vendor-defined 64-byte interface", descriptorCases[0].bytes, { { 0, 65 } }, { { 0, 65 } }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto d = parseReportDescriptor (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (d.inputLengths, c.inputLengths);
        EXPECT_EQ (d.outputLengths, c.outputLengths);
        EXPECT_EQ (d.inputNumbered, c.inputNumbered);
        EXPECT_EQ (d.outputNumbered, c.outputNumbered);
    }
}

// Parses lengths 0 through the full size, both ends included, and ignores the results. The test
// passes as long as no prefix crashes the parser or makes it read past the given length.
TEST (ReportDescriptor, TruncatedDescriptorsAreReadSafely)
{
    // Every prefix of every descriptor, and an item that claims more bytes than are left.
    for (const auto& c : descriptorCases)
        for (size_t n = 0; n <= c.bytes.size(); ++n)
            parseReportDescriptor (c.bytes.data(), n);

    const std::uint8_t longItem[] = { 0xFE, 0xF0, 0x01 };
    const auto s = parseReportDescriptor (longItem, sizeof (longItem));
    // The item that runs past the end adds no input report, so the input length stays 0.
    EXPECT_EQ (s.inputReportLength, 0);
}

// Needs real hardware; it is skipped when the hidraw class folder has no entries.
TEST (Hidraw, PresentDevicesAreEnumeratedWithTheirIds)
{
    if (std::filesystem::is_empty ("/sys/class/hidraw") )
        GTEST_SKIP() << "no hidraw device on this machine";

    int raw = 0;
    for (const auto& info : platform::hid::enumerateInterfaces())
    {
        // rfind with position 0 is a prefix test: only interfaces whose path begins with
        // /dev/hidraw are checked.
        if (info.path.rfind ("/dev/hidraw", 0) != 0)
            continue;
        ++raw;
        // Each hidraw path must contain the match text built from that interface's own vendor and
        // product ids, because filtering by match text searches the path.
        EXPECT_NE (info.path.find (platform::hid::matchText (info.vendorId, info.productId)), std::string::npos);
    }
    // The folder was not empty, so at least one hidraw interface must have been enumerated.
    EXPECT_GT (raw, 0);
}
