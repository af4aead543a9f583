#pragma once

#include <atomic>
#include <cstdint>

/** The bank (0-7) that the soundboard page shows and that the pad editor and the pad actions
    address; one value for the whole process, 0 at start. */
extern std::atomic<std::uint8_t> currentBank;
