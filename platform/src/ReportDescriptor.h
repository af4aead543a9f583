#pragma once

// What the hidraw backend learns from a HID report descriptor. Not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <map>

namespace platform::hid::detail
{
/** The capabilities the Windows HID parser reports for a descriptor (the top-level collection's
    usage, the longest report of each kind and the first report id of each kind), and what hidraw
    needs beyond them: the length of every report id and, per kind, whether reports are numbered. */
struct ReportDescriptor
{
    std::uint16_t usagePage = 0;   // of the first top-level collection
    std::uint16_t usage = 0;
    int inputReportLength = 0;     // longest report of each kind, report id byte included
    int outputReportLength = 0;
    int featureReportLength = 0;
    int inputReportId = 0;         // first report id of each kind, 0 when reports are not numbered
    int outputReportId = 0;

    // Length of each report by id (0 for the one report of an unnumbered kind), id byte included.
    std::map<int, int> inputLengths, outputLengths;

    // The kernel numbers each kind on its own: a device may number its outputs and not its inputs.
    bool inputNumbered = false;
    bool outputNumbered = false;

    static ReportDescriptor parse (const std::uint8_t* data, std::size_t length);
};
} // namespace platform::hid::detail
