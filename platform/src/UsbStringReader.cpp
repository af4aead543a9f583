/*
 * Reads one USB string descriptor through the device's usbfs node with two GET_DESCRIPTOR control
 * transfers: first string 0 for the device's language list, then the wanted index in the first
 * listed language, or in englishUs when string 0 gives fewer than four bytes. textOf turns the
 * UTF-16LE body into UTF-8 through appendUtf8, joining surrogate pairs. A stalled request counts
 * as "no such string", not as a failure.
 */
#include "UsbStringReader.h"
#include "HidrawSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::hid::detail
{
namespace
{
constexpr std::uint8_t deviceToHost = 0x80;
constexpr std::uint8_t getDescriptor = 6;
constexpr std::uint16_t stringDescriptor = 3;
constexpr std::uint16_t englishUs = 0x0409;
constexpr int transferTimeoutMs = 1000;

// Encodes one code point as 1 to 4 UTF-8 bytes; e.g. U+00E9 is below 0x800 and gives 0xC3 (0xC0 |
// 0xE9 >> 6) then 0xA9 (0x80 | 0x29). textOf never passes more than 0x10FFFF, the largest value a
// surrogate pair can form.
void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char> (c);
    else if (c < 0x800)
    {
        out += static_cast<char> (0xC0 | (c >> 6));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char> (0xE0 | (c >> 12));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char> (0xF0 | (c >> 18));
        out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
}

// A string descriptor is its length, its type and UTF-16LE text; a lone surrogate becomes U+FFFD.
std::string textOf (const std::uint8_t* descriptor, std::size_t length)
{
    std::string text;
    // Starts after the two header bytes and steps one UTF-16 unit at a time; because of the i + 1
    // < length test, an odd trailing byte is dropped.
    for (std::size_t i = 2; i + 1 < length; i += 2)
    {
        std::uint32_t c = descriptor[i] | (descriptor[i + 1] << 8);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < length)
        {
            const std::uint32_t low = descriptor[i + 2] | (descriptor[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000)
            {
                // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, and both units are consumed.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate still left here had no partner: a high one at the end or before a non-low
        // unit, or a low one on its own.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        appendUtf8 (text, c);
    }
    return text;
}
} // namespace

UsbStringReader::Result UsbStringReader::read (const std::string& node, int index)
{
    // Index 0 is the language list, not text, and the index field is one byte, so only 1 to 255
    // are asked for.
    if (index <= 0 || index > 255)
        return {};

    const auto system = hidrawSystem();

    // usbfs takes requests only on a node open for writing, even a request that reads.
    const int fd = system.openNode (node, O_RDWR);
    if (fd < 0)
        return { std::nullopt, node + ": " + std::strerror (errno) };

    // 255 is the most a descriptor can hold, since its length is one byte. ask reuses this buffer,
    // so the language has to be taken out of it before the second call.
    std::uint8_t descriptor[255] = {};
    auto ask = [&] (std::uint16_t stringIndex, std::uint16_t language)
    {
        UsbControlRequest request;
        request.requestType = deviceToHost;
        request.request = getDescriptor;
        request.value = static_cast<std::uint16_t> (stringDescriptor << 8 | stringIndex);
        request.index = language;
        request.length = sizeof (descriptor);
        request.timeoutMs = transferTimeoutMs;
        const int got = system.controlTransfer (fd, request, descriptor);
        // Returns the usable byte count, capped at the descriptor's own length byte; -1 when the
        // transfer failed, and 0 when the reply is too short or is not a string descriptor.
        return got >= 2 && descriptor[1] == stringDescriptor ? std::min (got, static_cast<int> (descriptor[0])) : (got < 0 ? -1 : 0);
    };

    // String 0 lists the languages; the first is asked for, as Windows does.
    std::uint16_t language = englishUs;
    // Four bytes are needed: the two header bytes and the first two-byte language id.
    if (ask (0, 0) >= 4)
        language = static_cast<std::uint16_t> (descriptor[2] | descriptor[3] << 8);

    Result result;
    const int got = ask (static_cast<std::uint16_t> (index), language);
    // errno is saved here because the close that follows may overwrite it.
    const int error = errno;
    ::close (fd);

    // A stalled request (EPIPE) is how a device says it has no such string.
    if (got >= 2)
        result.text = textOf (descriptor, static_cast<std::size_t> (got));
    else if (got < 0 && error != EPIPE)
        result.failure = node + ": " + std::strerror (error);
    return result;
}
} // namespace platform::hid::detail
