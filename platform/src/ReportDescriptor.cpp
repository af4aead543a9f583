/*
 * Walks a HID report descriptor item by item and adds up, per kind and report id, the bits each
 * input, output or feature item declares from the global size and count in force. The first
 * top-level collection gives the usage page and usage. Each id's total then becomes a byte length,
 * giving the longest per kind, per-id lengths for input and output, whether a nonzero id appears,
 * and the first id with data.
 */
#include "ReportDescriptor.h"

#include <algorithm>
#include <vector>

namespace platform::hid::detail
{
ReportDescriptor ReportDescriptor::parse (const std::uint8_t* data, std::size_t length)
{
    struct Globals
    {
        std::uint32_t usagePage = 0, reportSize = 0, reportCount = 0, reportId = 0;
    };

    enum Kind
    {
        input,
        output,
        feature,
        kinds
    };

    ReportDescriptor summary;
    Globals globals;
    std::vector<Globals> stack;
    std::vector<std::uint32_t> usages;
    std::map<std::uint32_t, std::uint64_t> bits[kinds];
    int firstId[kinds] = { -1, -1, -1 };
    int depth = 0;
    bool sawTopLevel = false;

    std::size_t i = 0;
    while (i < length)
    {
        const std::uint8_t prefix = data[i++];

        // Long items carry their own size and mean nothing for the capabilities.
        if (prefix == 0xFE)
        {
            // The size byte, the long tag and the data are skipped together; a jump past the end
            // stops the loop.
            if (i >= length)
                break;
            i += 2u + data[i];
            continue;
        }

        // The low two bits give the data size, with 3 meaning 4 bytes; an item cut off by the end
        // of the data stops the walk.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + size > length)
            break;

        std::uint32_t value = 0;
        for (std::size_t b = 0; b < size; ++b)
            value |= static_cast<std::uint32_t> (data[i + b]) << (8 * b);
        i += size;

        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;

        if (type == 0) // main
        {
            const int kind = tag == 8 ? input : tag == 9 ? output : tag == 11 ? feature : -1;
            if (kind >= 0)
            {
                // Crafted sizes and counts must not wrap the sum: one item counts 2^32 bits at most.
                bits[kind][globals.reportId] += std::min<std::uint64_t> (
                    static_cast<std::uint64_t> (globals.reportSize) * globals.reportCount, std::uint64_t (1) << 32);
                if (firstId[kind] < 0)
                    firstId[kind] = static_cast<int> (globals.reportId);
            }
            else if (tag == 10) // collection
            {
                if (depth == 0 && ! sawTopLevel)
                {
                    sawTopLevel = true;
                    // A four-byte usage carries its page in the high half: 0x000D0004 gives page
                    // 0x0D and usage 4. Otherwise the usage page in force applies.
                    const std::uint32_t usage = usages.empty() ? 0 : usages.front();
                    summary.usagePage = static_cast<std::uint16_t> (usage > 0xFFFF ? usage >> 16 : globals.usagePage);
                    summary.usage = static_cast<std::uint16_t> (usage & 0xFFFF);
                }
                ++depth;
            }
            else if (tag == 12 && depth > 0) // end collection
            {
                --depth;
            }

            usages.clear(); // locals end with every main item
        }
        else if (type == 1) // global
        {
            switch (tag)
            {
                case 0: globals.usagePage = value; break;
                case 7: globals.reportSize = value; break;
                case 8: globals.reportId = value; break;
                case 9: globals.reportCount = value; break;
                // Push and pop save and restore all the globals; a pop on an empty stack is
                // ignored.
                case 10: stack.push_back (globals); break;
                case 11:
                    if (! stack.empty())
                    {
                        globals = stack.back();
                        stack.pop_back();
                    }
                    break;
                default: break;
            }
        }
        else if (type == 2 && tag == 0) // local usage
        {
            usages.push_back (size == 4 ? value : value & 0xFFFF);
        }
    }

    int* lengths[kinds] = { &summary.inputReportLength, &summary.outputReportLength, &summary.featureReportLength };
    int* ids[kinds] = { &summary.inputReportId, &summary.outputReportId, nullptr };
    std::map<int, int>* lengthsById[kinds] = { &summary.inputLengths, &summary.outputLengths, nullptr };
    bool* numbered[kinds] = { &summary.inputNumbered, &summary.outputNumbered, nullptr };

    for (int kind = 0; kind < kinds; ++kind)
    {
        // One byte is added for the id even under id 0. For example, report size 8 and count 63
        // make 504 bits, which is 63 bytes plus 1, so 64.
        for (const auto& [id, count] : bits[kind])
        {
            // Windows keeps report lengths in 16 bits; no real report comes near that.
            const int bytes = static_cast<int> (std::min<std::uint64_t> ((count + 7) / 8 + 1, 0xFFFF));
            *lengths[kind] = std::max (*lengths[kind], bytes);
            // Ids above 255 share the entry 255.
            if (lengthsById[kind] != nullptr)
                (*lengthsById[kind])[static_cast<int> (std::min<std::uint32_t> (id, 0xFF))] = bytes;
            if (numbered[kind] != nullptr && id != 0)
                *numbered[kind] = true;
        }

        // Feature reports record no id, and an id keeps its default when the first data item came
        // under id 0.
        if (ids[kind] != nullptr && firstId[kind] > 0)
            *ids[kind] = firstId[kind];
    }

    return summary;
}
} // namespace platform::hid::detail
