/*
 * Builds, sends and receives mails for the runtime, each call under the runtime's re-entrant lock.
 * gfAllocMail lays out a zeroed frame with its header and takes the next sequence number, and
 * gfSendMail shows it to every trace before handing it to the active driver. In the other
 * direction, gfReceiveMail traces each incoming mail, reads its primitive and calls every
 * subscriber found in the primitive-sorted index. gfModuleTookMail passes the driver's "written"
 * report to the components, and only while the stack runs.
 */
#include "engine/radio/GfRuntimeState.h"

#include "engine/radio/GfTrace.h"

#include <algorithm>

using namespace gfdetail;

std::unique_ptr<GfMail> gfAllocMail (std::uint8_t programId, std::size_t mailLength)
{
    // The size field carries the mail length plus 3, so 0xFFFF - 3 = 65532 bytes is the most it
    // can hold. A longer mail returns null before a sequence number is taken.
    if (mailLength > GfMail::maxMailLength)
        return nullptr;

    // The lock keeps two callers from taking the same sequence number.
    std::lock_guard<std::recursive_mutex> guard (rt().lock);

    auto mail = std::make_unique<GfMail>();
    mail->mailLength = static_cast<std::uint16_t> (mailLength);
    // assign zeroes the whole frame, so frame[4] stays the header's zero byte, and the mail body
    // starts as zeroes.
    mail->frame.assign (GfMail::frameHeaderSize + mailLength, 0);
    // For a 10-byte mail, size is 13 (0x000D): frame[1] gets 0x00 and frame[2] gets 0x0D, high
    // byte first.
    const auto size = static_cast<std::uint16_t> (mailLength + 3);
    mail->frame[0] = GfMail::dle;
    mail->frame[1] = static_cast<std::uint8_t> (size >> 8);
    mail->frame[2] = static_cast<std::uint8_t> (size);
    // The sequence is 8 bits and wraps at 256, and only its low four bits survive the shift into
    // the byte. Sequence 17 (0x11) gives 0x110, stored as 0x10. The low nibble is always 0.
    mail->frame[3] = static_cast<std::uint8_t> (++rt().sequence << 4);
    mail->frame[5] = programId;
    return mail;
}

void gfSendMail (std::unique_ptr<GfMail> mail)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);
    // A null mail, such as one gfAllocMail refused, is dropped here without a trace.
    if (mail == nullptr)
        return;

    // Traces hear every outgoing mail, even when no driver is active and the mail goes nowhere.
    for (auto* trace : r.traces)
        trace->traceMail (true, mail->frame[5], mail->mail(), mail->mailLength);
    if (r.activeDriver != nullptr)
        r.activeDriver->send (*mail);
}

void gfModuleTookMail()
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);

    if (r.state != gfStateRunning)
        return;

    // A component may stop the stack (and empty the list), so the list is taken first.
    const auto components = r.components;
    for (auto* component : components)
        component->moduleTookMail();
}

void gfReceiveMail (std::uint8_t programId, const std::uint8_t* mail, std::size_t length)
{
    auto& r = rt();
    std::lock_guard<std::recursive_mutex> guard (r.lock);

    for (auto* trace : r.traces)
        trace->traceMail (false, programId, mail, length);

    if (length < 2)
    {
        gfTrace ("Mail of %u bytes dropped: no primitive.", static_cast<unsigned> (length));
        return;
    }

    // The primitive is the mail's first two bytes, little-endian. Bytes 0x34 0x12 give 0x1234.
    const auto primitive = static_cast<std::uint16_t> (mail[0] | mail[1] << 8);
    // gfStart stable-sorted the index by primitive, so equal_range finds every subscriber of this
    // primitive. They come in component priority order, then in each component's subscription
    // order.
    const auto [first, last] = std::equal_range (r.index.begin(), r.index.end(), IndexEntry { primitive, {}, nullptr },
                                                 [] (const IndexEntry& a, const IndexEntry& b) { return a.primitive < b.primitive; });

    // A handler may stop the stack (and empty the index), so the subscribers are taken first.
    const std::vector<IndexEntry> subscribers (first, last);
    for (const auto& entry : subscribers)
    {
        // Every field a handler reads must be inside the mail.
        if (length < entry.subscription.minimumLength)
        {
            gfTrace ("Short mail 0x%04X for %s dropped: %u of %u bytes.", primitive, entry.component->className.c_str(),
                     static_cast<unsigned> (length), static_cast<unsigned> (entry.subscription.minimumLength));
            continue;
        }
        // The handler gets the whole mail, primitive included at offset 0, with the mail's full
        // length.
        entry.subscription.handler (mail, length);
    }
}
