#pragma once

#include "engine/radio/GfMail.h"
#include "engine/radio/GfRuntime.h"
#include "engine/radio/GfTrace.h"

#include <cstdint>

// Packed little-endian fields of a mail, read and written by their byte offset.
namespace gfmail
{
inline std::uint16_t get16 (const std::uint8_t* p)
{
    return static_cast<std::uint16_t> (p[0] | p[1] << 8);
}

inline std::uint32_t get32 (const std::uint8_t* p)
{
    return static_cast<std::uint32_t> (p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t> (p[3]) << 24;
}

/** Builds one mail field by field, from the primitive on. A field that does not fit in the mail's
    length is not written, and such a mail is then not sent at all: a mail goes out whole or not. */
class Writer
{
public:
    Writer (std::uint8_t programId, std::uint16_t primitiveToUse, std::size_t mailLength)
        : mail (gfAllocMail (programId, mailLength)), primitive (primitiveToUse), length (mailLength)
    {
        put16 (primitive);
    }

    Writer& put8 (std::uint8_t v)
    {
        if (mail == nullptr || at >= mail->mailLength)
            overrun = true;
        else
            mail->mail()[at++] = v;
        return *this;
    }
    Writer& put16 (std::uint16_t v) { return put8 (static_cast<std::uint8_t> (v)).put8 (static_cast<std::uint8_t> (v >> 8)); }
    Writer& put32 (std::uint32_t v) { return put16 (static_cast<std::uint16_t> (v)).put16 (static_cast<std::uint16_t> (v >> 16)); }
    Writer& putBytes (const std::uint8_t* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            put8 (p[i]);
        return *this;
    }

    /** Sends the mail, unless its fields did not fit. */
    void send()
    {
        if (overrun)
            gfTrace ("Mail 0x%04X not sent: its fields do not fit in %u bytes.", primitive, static_cast<unsigned> (length));
        else
            gfSendMail (std::move (mail));
    }

private:
    std::unique_ptr<GfMail> mail;
    const std::uint16_t primitive;
    const std::size_t length;
    std::size_t at = 0;
    bool overrun = false;
};
} // namespace gfmail
