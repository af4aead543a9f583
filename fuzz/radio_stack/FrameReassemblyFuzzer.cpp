// Cuts arbitrary bytes into input reports of arbitrary lengths (each length taken from the data)
// and feeds them to the frame reassembly: it must never write past its buffer, and every mail it
// hands out must have a length a valid frame can carry.

#include "engine/radio/GfTrace.h"
#include "engine/radio/HidFraming.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        gfSetTraceSink ([] (const std::string&) {});
        return true;
    }();
    (void) quiet;

    FrameReassembler reassembler;
    std::size_t at = 0;
    while (at + 2 <= size)
    {
        // Two bytes give the report's length, so reports far longer than a frame come up too.
        const std::size_t length = static_cast<std::size_t> (data[at] | data[at + 1] << 8) % 4096;
        at += 2;
        const auto n = std::min (length, size - at);
        const std::vector<std::uint8_t> report (data + at, data + at + n);
        at += n;

        reassembler.addReport (report.data(), report.size(), [] (std::uint8_t, const std::uint8_t* mail, std::size_t mailLength) {
            check (mailLength >= 2 && mailLength <= 1026);
            volatile std::uint8_t sum = 0;
            for (std::size_t i = 0; i < mailLength; ++i)
                sum = static_cast<std::uint8_t> (sum + mail[i]);
        });
    }
    return 0;
}
