#pragma once

// Frames of the radio module over HID: each frame starts in a new report; an output report is the
// report id, up to output length - 1 frame bytes and 0xEE filling the rest; an input report carries
// frame bytes from byte 1 on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

/** Cuts one frame into output reports of reportLength bytes (report id included). No report at all
    when reportLength leaves no room for a frame byte. */
std::vector<std::vector<std::uint8_t>> frameToOutputReports (const std::uint8_t* frame, std::size_t length,
                                                             int reportLength, std::uint8_t reportId);

/** Collects frames from input reports. A frame must start with 0x10 and announce a size of 5 to
    1029; a bad start drops what was collected, and bytes after a frame's end in its last report are
    ignored. Whatever the reports' length, nothing is written beyond the frame buffer. */
class FrameReassembler
{
public:
    static constexpr std::size_t bufferSize = 1048;
    static constexpr unsigned minimumSize = 5, maximumSize = 1029;

    using MailCallback = std::function<void (std::uint8_t programId, const std::uint8_t* mail, std::size_t length)>;

    /** One input report, report id first; onMail gets each frame it completes. */
    void addReport (const std::uint8_t* report, std::size_t length, const MailCallback& onMail);

    bool frameInProgress() const { return collected > 0; }
    void reset() { collected = 0; }

private:
    std::size_t take (const std::uint8_t*& from, std::size_t& left, std::size_t wanted);

    std::array<std::uint8_t, bufferSize> buffer {};
    std::size_t collected = 0;
};
