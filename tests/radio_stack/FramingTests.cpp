/*
 * Checks the framing between mails and USB HID reports in both directions. Outgoing, a mail
 * allocated by the runtime carries a six-byte frame header, and frameToOutputReports cuts that
 * frame into fixed-length reports. Incoming, FrameReassembler takes input reports one at a time
 * and calls back with the program id and mail bytes of each frame it completes. The helpers here
 * build frames as the module sends them, wrap them in input reports padded with 0xEE, and collect
 * what the reassembler delivers.
 */
#include "radio_stack/TraceCapture.h"

#include "engine/radio/GfRuntime.h"
#include "engine/radio/HidFraming.h"

#include <gtest/gtest.h>

using radiotest::TraceCapture;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// One mail as the reassembler's callback delivered it, with its bytes copied into owned storage.
struct Mail
{
    std::uint8_t programId;
    Bytes bytes;
};

/** A frame as the module sends it, for a mail of the given bytes. */
Bytes frameOf (std::uint8_t programId, const Bytes& mail)
{
    // The size field counts the mail plus the three header bytes after the field, so a 20-byte
    // mail gives size 23 and a 26-byte frame.
    const auto size = mail.size() + 3;
    // Header: 0x10, the size's high and low byte, a fixed 0x30, a zero, then the program id. The
    // bad-start test shows that any other first byte is rejected.
    Bytes frame { 0x10, static_cast<std::uint8_t> (size >> 8), static_cast<std::uint8_t> (size), 0x30, 0, programId };
    frame.insert (frame.end(), mail.begin(), mail.end());
    return frame;
}

// Mail bytes follow i * 7 + 1 modulo 256, so any offset slip in reassembly changes the contents
// the tests compare.
Bytes mailOf (std::size_t length)
{
    Bytes mail (length);
    for (std::size_t i = 0; i < length; ++i)
        mail[i] = static_cast<std::uint8_t> (i * 7 + 1);
    return mail;
}

/** An input report: report id, then the given frame bytes, filled up to length. */
Bytes inputReport (const std::uint8_t* bytes, std::size_t count, std::size_t length = 64)
{
    // The report is made at least count + 1 bytes long, so the report id and every frame byte fit
    // even when length is smaller; bytes past the frame stay 0xEE filler.
    Bytes report (std::max (length, count + 1), 0xEE);
    report[0] = 0x01;
    std::copy (bytes, bytes + count, report.begin() + 1);
    return report;
}

// Feeds reports to one reassembler and keeps every mail it delivers, in order.
struct Collector
{
    FrameReassembler reassembler;
    std::vector<Mail> mails;

    void add (const Bytes& report)
    {
        reassembler.addReport (report.data(), report.size(), [this] (std::uint8_t id, const std::uint8_t* mail, std::size_t n) {
            mails.push_back ({ id, Bytes (mail, mail + n) });
        });
    }

    // Sends a whole frame in reports of reportLength bytes, as the module does.
    void addFrame (const Bytes& frame, std::size_t reportLength = 64)
    {
        // Each report carries reportLength - 1 frame bytes after its id. A 206-byte frame in
        // 64-byte reports goes out as 63, 63, 63 and 17 bytes, with the last report filled up with
        // 0xEE.
        for (std::size_t done = 0; done < frame.size(); done += reportLength - 1)
            add (inputReport (frame.data() + done, std::min (reportLength - 1, frame.size() - done), reportLength));
    }
};
}

TEST (Framing, MailsBecomeFramesInOutputReports)
{
    struct Case
    {
        std::uint16_t mailLength;
        std::vector<std::size_t> frameBytesPerReport;
    };
    // A frame is mail length + 6 bytes. So 20 gives 26 bytes in one report, and 200 gives 206
    // bytes, which need three full reports of 63 and 17 bytes in a fourth.
    const Case cases[] = { { 20, { 26 } }, { 200, { 63, 63, 63, 17 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mailLength);
        auto mail = gfAllocMail (1, c.mailLength);
        // A second mail allocated right after the first shows how byte 3 moves between consecutive
        // mails.
        auto next = gfAllocMail (1, c.mailLength);
        for (std::size_t i = 0; i < c.mailLength; ++i)
            mail->mail()[i] = static_cast<std::uint8_t> (i);

        const auto& frame = mail->frame;
        const auto size = c.mailLength + 3;
        ASSERT_EQ (frame.size(), c.mailLength + 6u);
        EXPECT_EQ (Bytes (frame.begin(), frame.begin() + 6),
                   (Bytes { 0x10, static_cast<std::uint8_t> (size >> 8), static_cast<std::uint8_t> (size), frame[3], 0, 1 }));
        // The process-wide counter moves by one per mail; its low 4 bits show in the high nibble.
        EXPECT_EQ (frame[3] & 0x0F, 0);
        EXPECT_EQ (next->frame[3], static_cast<std::uint8_t> (frame[3] + 0x10));

        // Uses 64-byte output reports with report id 0x02; the checks below expect the bytes after
        // the frame to be 0xEE.
        const auto reports = frameToOutputReports (frame.data(), frame.size(), 64, 0x02);
        ASSERT_EQ (reports.size(), c.frameBytesPerReport.size());

        std::size_t offset = 0;
        for (std::size_t r = 0; r < reports.size(); ++r)
        {
            const auto& report = reports[r];
            const auto n = c.frameBytesPerReport[r];
            ASSERT_EQ (report.size(), 64u);
            EXPECT_EQ (report[0], 0x02);
            EXPECT_TRUE (std::equal (report.begin() + 1, report.begin() + 1 + static_cast<long> (n), frame.begin() + static_cast<long> (offset)));
            EXPECT_TRUE (std::all_of (report.begin() + 1 + static_cast<long> (n), report.end(), [] (std::uint8_t b) { return b == 0xEE; }));
            offset += n;
        }
    }

    // An output report with no room for a frame byte sends nothing rather than looping.
    const Bytes frame = frameOf (0, mailOf (4));
    EXPECT_TRUE (frameToOutputReports (frame.data(), frame.size(), 1, 0).empty());
}

TEST (Framing, FramesComeBackWhole)
{
    // Mails of 2 and 1026 bytes are the shortest and longest the reassembler accepts, as the
    // bad-start test confirms; 1026 bytes span many reports.
    for (const std::size_t length : { 2u, 20u, 200u, 1026u })
    {
        SCOPED_TRACE (length);
        Collector c;
        const auto mail = mailOf (length);
        c.addFrame (frameOf (1, mail));
        ASSERT_EQ (c.mails.size(), 1u);
        EXPECT_EQ (c.mails[0].programId, 1);
        EXPECT_EQ (c.mails[0].bytes, mail);
        // No partial frame may be left over, or the next report would be taken as the rest of this
        // one.
        EXPECT_FALSE (c.reassembler.frameInProgress());
    }
}

TEST (Framing, AFrameSplitAnywhereIsReassembled)
{
    const auto mail = mailOf (40);
    const auto frame = frameOf (0, mail);

    // A 40-byte mail gives a 46-byte frame, so splits run from 1 to 45. They fall inside the
    // header as well as inside the mail.
    for (std::size_t split = 1; split < frame.size(); ++split)
    {
        SCOPED_TRACE (split);
        Collector c;
        // Each report is sized to hold exactly its piece, so no 0xEE filler lies between the two
        // halves.
        c.add (inputReport (frame.data(), split, split + 1));
        EXPECT_TRUE (c.mails.empty());
        c.add (inputReport (frame.data() + split, frame.size() - split, frame.size() - split + 1));
        ASSERT_EQ (c.mails.size(), 1u);
        EXPECT_EQ (c.mails[0].bytes, mail);
    }
}

TEST (Framing, BadStartsAreDroppedAndTheNextReportStartsAfresh)
{
    TraceCapture trace;
    const auto mail = mailOf (10);

    struct Case
    {
        Bytes start;
        const char* line;
    };
    // Byte 0 must be 0x10, and the size must lie from 5 to 1029. Sizes 4 and 0x0406 (1030) fall
    // just outside; the good limits below, mails of 2 and 1026 bytes, give sizes 5 and 1029.
    const Case cases[] = {
        { { 0x11, 0x00, 0x0D, 0, 0, 0 }, "Bad DLE 11" },
        { { 0x10, 0x00, 0x04, 0, 0, 0 }, "Bad RX size 4" },
        { { 0x10, 0x04, 0x06, 0, 0, 0 }, "Bad RX size 1030" },
        { { 0x10, 0xFF, 0xFF, 0, 0, 0 }, "Bad RX size 65535" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        trace.clear();
        Collector collector;
        collector.add (inputReport (c.start.data(), c.start.size()));
        EXPECT_TRUE (collector.mails.empty());
        // A rejected start leaves nothing in progress, so the following frame is parsed from its
        // own first byte.
        EXPECT_FALSE (collector.reassembler.frameInProgress());
        EXPECT_TRUE (trace.contains (c.line));

        collector.addFrame (frameOf (0, mail));
        ASSERT_EQ (collector.mails.size(), 1u);
        EXPECT_EQ (collector.mails[0].bytes, mail);
    }

    // The limits themselves are good frames.
    for (const std::size_t length : { 2u, 1026u })
    {
        Collector collector;
        collector.addFrame (frameOf (0, mailOf (length)));
        EXPECT_EQ (collector.mails.size(), 1u);
    }
}

TEST (Framing, ReportsLongerThanTheFrameBufferStayInside)
{
    // The longest frame in one report far longer than the buffer, a second frame behind it.
    const auto mail = mailOf (1026);
    auto frame = frameOf (1, mail);
    const auto second = frameOf (1, mailOf (5));
    // The first frame is 1026 + 6 = 1032 bytes and the second 11, both placed in one 4000-byte
    // report with 0xEE filler after them.
    frame.insert (frame.end(), second.begin(), second.end());

    Collector c;
    c.add (inputReport (frame.data(), frame.size(), 4000));
    // Only the first frame comes out; the test expects the frame behind it in the same report to
    // give no mail.
    ASSERT_EQ (c.mails.size(), 1u);
    EXPECT_EQ (c.mails[0].bytes, mail);

    // Reports of one frame byte each still find the size.
    Collector tiny;
    for (const auto b : frameOf (0, mailOf (3)))
        tiny.add ({ 0x01, b });
    ASSERT_EQ (tiny.mails.size(), 1u);
    EXPECT_EQ (tiny.mails[0].bytes, mailOf (3));
}
