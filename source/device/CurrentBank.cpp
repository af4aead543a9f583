/*
 * Holds the one process-wide current bank, atomic, starting at 0.
 */
#include "device/CurrentBank.h"

std::atomic<std::uint8_t> currentBank { 0 };
