/*
 * Splits outgoing frames into output reports and rebuilds incoming frames from input reports.
 * frameToOutputReports cuts a frame into reports that each start with the report id.
 * FrameReassembler keeps its buffer and count across calls to addReport. It checks a frame's three
 * header bytes as soon as they are in, then calls back once the announced size plus three bytes
 * have been collected.
 */
#include "engine/radio/HidFraming.h"

#include "engine/radio/GfMail.h"
#include "engine/radio/GfTrace.h"

#include <algorithm>
#include <cstring>

std::vector<std::vector<std::uint8_t>> frameToOutputReports (const std::uint8_t* frame, std::size_t length,
                                                             int reportLength, std::uint8_t reportId)
{
    std::vector<std::vector<std::uint8_t>> reports;
    if (reportLength < 2)
        return reports;

    // With reportLength 64, room is 63, so a 130-byte frame becomes three reports carrying 63, 63
    // and 4 frame bytes, and the last is filled with 59 bytes of 0xEE. A zero-length frame gives
    // no report.
    const auto room = static_cast<std::size_t> (reportLength - 1);
    for (std::size_t done = 0; done < length;)
    {
        std::vector<std::uint8_t> report (static_cast<std::size_t> (reportLength), 0xEE);
        report[0] = reportId;
        const auto n = std::min (room, length - done);
        std::memcpy (report.data() + 1, frame + done, n);
        done += n;
        reports.push_back (std::move (report));
    }
    return reports;
}

std::size_t FrameReassembler::take (const std::uint8_t*& from, std::size_t& left, std::size_t wanted)
{
    // The copy is also capped by the room left in the buffer, so an oversized report cannot write
    // past it.
    const auto n = std::min ({ wanted, left, bufferSize - collected });
    std::memcpy (buffer.data() + collected, from, n);
    collected += n;
    from += n;
    left -= n;
    return n;
}

void FrameReassembler::addReport (const std::uint8_t* report, std::size_t length, const MailCallback& onMail)
{
    if (length < 2)
        return;

    const std::uint8_t* from = report + 1;
    std::size_t left = length - 1;

    // The start of a frame is tested as soon as its bytes are in: the DLE first, then the size.
    if (collected < 3)
    {
        // length of at least 2 leaves at least one byte here, so buffer[0] always holds a byte
        // just taken before it is checked.
        take (from, left, 3 - collected);
        if (buffer[0] != GfMail::dle)
        {
            gfTrace ("Bad DLE %02x", buffer[0]);
            collected = 0;
            return;
        }
        // The header arrived only in part, so the rest of it must come in the next report.
        if (collected < 3)
            return;

        // The size is big-endian and counts the bytes after these three: 0x00 0x08 means 8, for a
        // frame of 11 bytes.
        const unsigned size = buffer[1] << 8 | buffer[2];
        if (size < minimumSize || size > maximumSize)
        {
            gfTrace ("Bad RX size %u", size);
            collected = 0;
            return;
        }
    }

    // The size is read again because on a frame's later reports the header block above is skipped.
    const std::size_t frameLength = (buffer[1] << 8 | buffer[2]) + 3u;
    take (from, left, frameLength - collected);
    if (collected < frameLength)
        return;

    // Bytes left over in this report are dropped, and the next report starts a new frame.
    collected = 0;
    onMail (buffer[5], buffer.data() + GfMail::frameHeaderSize, frameLength - GfMail::frameHeaderSize);
}
