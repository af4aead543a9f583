#pragma once

// What the benchmarks share: summaries of repeated rounds, and the raw report ping-pong that the
// protocol layers are measured against.

#include "platform/Hid.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace benchsupport
{
/** The best round: what the code costs when nothing else on the machine gets in the way. */
inline double best (const std::vector<double>& values)
{
    return *std::min_element (values.begin(), values.end());
}

inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Opens the first present interface with this product id; null when there is none. */
inline std::unique_ptr<platform::hid::Handle> openInterface (std::uint16_t productId)
{
    for (const auto& info : platform::hid::enumerateInterfaces())
        if (info.productId == productId)
            return platform::hid::open (info.path);

    return nullptr;
}

/** Report pairs straight through platform HID: a full report out (reportId first, the pair's number
    in byte counterIndex), one report back. False when an exchange fails. */
inline bool rawPingPong (platform::hid::Handle& handle, std::uint8_t reportId, int pairs,
                         std::size_t reportLength, std::size_t counterIndex)
{
    std::vector<std::uint8_t> out (reportLength, 0), in (reportLength);
    out[0] = reportId;

    for (int i = 0; i < pairs; ++i)
    {
        out[counterIndex] = (std::uint8_t) i;

        if (handle.write (out.data(), out.size(), 2000) != platform::hid::IoResult::done
            || handle.read (in.data(), in.size(), 2000) != platform::hid::IoResult::done)
            return false;
    }

    return true;
}
} // namespace benchsupport
