#pragma once

#include <cstdint>

namespace platform
{
/** The maker's USB vendor id, shared by both programs and every simulator. */
constexpr std::uint16_t vantVendorId = 0x2F3A;
}
