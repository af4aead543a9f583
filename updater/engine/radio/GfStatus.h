/*
 * Status codes are numbered by position, starting at RSS_SUCCESS = 0, and stored in one byte.
 * Position fixes each value: RSS_RESET is 16 (0x10), RSS_PENDING 17 (0x11) and RSS_LOW_CREDITS 51
 * (0x33).
 */
#pragma once

#include <cstdint>

/** Status codes of the radio-module stack. */
enum GfStatus : std::uint8_t
{
    RSS_SUCCESS = 0,
    RSS_NOT_SUPPORTED,
    RSS_BAD_ARGUMENTS,
    RSS_BAD_ADDRESS,
    RSS_BAD_FUNCTION,
    RSS_BAD_HANDLE,
    RSS_BAD_DATA,
    RSS_BAD_LENGTH,
    RSS_NO_MEMORY,
    RSS_NO_DEVICE,
    RSS_NO_DATA,
    RSS_RETRY,
    RSS_NOT_READY,
    RSS_IO,
    RSS_CRC,
    RSS_CANCELLED,
    RSS_RESET,
    RSS_PENDING,
    RSS_BUSY,
    RSS_TIMEOUT,
    RSS_OVERFLOW,
    RSS_NOT_FOUND,
    RSS_STALLED,
    RSS_DENIED,
    RSS_REJECTED,
    RSS_AMBIGUOUS,
    RSS_NO_RESOURCE,
    RSS_NOT_CONNECTED,
    RSS_OFFLINE,
    RSS_REMOTE_ERROR,
    RSS_NO_CAPABILITY,
    RSS_FILE_ACCESS,
    RSS_DUPLICATE,
    RSS_LOGGED_OUT,
    RSS_ABNORMAL_TERMINATION,
    RSS_FAILED,
    RSS_UNKNOWN,
    RSS_BLOCKED,
    RSS_NOT_AUTHORIZED,
    RSS_PROXY_CONNECT,
    RSS_INVALID_PASSWORD,
    RSS_FORBIDDEN,
    RSS_MISSING_PARAMETER,
    /* The spare codes hold positions 0x2B to 0x2F, as their names show, so RSS_UNAVAILABLE is
       0x30. */
    RSS_SPARE_2B,
    RSS_SPARE_2C,
    RSS_SPARE_2D,
    RSS_SPARE_2E,
    RSS_SPARE_2F,
    RSS_UNAVAILABLE,
    RSS_NETWORK,
    RSS_NO_CREDITS,
    RSS_LOW_CREDITS
};

/** The code's name as the trace shows it ("RSS_PENDING"); "<unknown>" for any other value. */
const char* gfStatusName (std::uint8_t status);
