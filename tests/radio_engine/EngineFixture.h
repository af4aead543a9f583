/*
 * Runs the GfFwu engine in a started stack, with a driver that records every frame it is asked to
 * send, a tick that moves only when the test calls advance, and a temporary folder for .fwu files.
 * MailBytes builds incoming mails as little-endian fields, and mail16 and mail32 read fields back
 * out of sent mails. takeSent strips the frame header from the recorded frames and clears the
 * record. SetUp must run before any mail is received. It installs the tick, starts the stack with
 * the driver and the engine, and hooks status and progress changes into two vectors. handshake
 * brings the engine to its enabled state.
 */
#pragma once

#include "radio_stack/FwuFileBuilder.h"
#include "radio_stack/TestComponent.h"
#include "radio_stack/TraceCapture.h"

#include "engine/radio/GfFwu.h"
#include "engine/radio/GfRuntime.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace radiotest
{
/** A mail from the module, field by field. */
struct MailBytes
{
    // The primitive is the first field, so bytes 0 and 1 hold it low byte first, where mail16 (m,
    // 0) reads it.
    explicit MailBytes (std::uint16_t primitive) { put16 (primitive); }

    MailBytes& put8 (std::uint8_t v)
    {
        bytes.push_back (v);
        return *this;
    }
    // Fields go low byte first: put16 (0x1234) appends 0x34 then 0x12, and put32 writes its low
    // half before its high half.
    MailBytes& put16 (std::uint16_t v) { return put8 (static_cast<std::uint8_t> (v)).put8 (static_cast<std::uint8_t> (v >> 8)); }
    MailBytes& put32 (std::uint32_t v) { return put16 (static_cast<std::uint16_t> (v)).put16 (static_cast<std::uint16_t> (v >> 16)); }
    // The date bytes are appended in their own order, without any byte swapping.
    MailBytes& putDate (const FwuLinkDate& d)
    {
        bytes.insert (bytes.end(), d.begin(), d.end());
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

inline std::uint16_t mail16 (const std::vector<std::uint8_t>& m, std::size_t at)
{
    // Reads a little-endian pair; at + 1 must be a valid index of m.
    return static_cast<std::uint16_t> (m[at] | m[at + 1] << 8);
}

inline std::uint32_t mail32 (const std::vector<std::uint8_t>& m, std::size_t at)
{
    // Two 16-bit reads, low half first, so at + 3 must be a valid index of m.
    return mail16 (m, at) | static_cast<std::uint32_t> (mail16 (m, at + 2)) << 16;
}

/** The engine in a running stack with a driver that keeps what it is asked to send, on a tick the
    test moves, with update files in a folder of the test's own. */
class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/fwu-engine-XXXXXX";
        // mkdtemp fills in the X's of the array in place, which is why the pattern is a writable
        // local array.
        folder = ::mkdtemp (pattern);

        // The engine reads time only through this source, so its timers move only when advance
        // changes tick.
        gfSetTickSource ([this] { return tick; });
        gfStart ({ &driver, &fwu });
        gfDriverState (driver, gfDevicePresent);
        // Each status change is kept as a (device number, status) pair, so tests can compare the
        // whole sequence at once.
        fwu.setStatusHook ([this] (GfFwu&, const GfFwu::Device& d) { statuses.push_back ({ d.deviceNr, d.status() }); });
        fwu.setProgressHook ([this] (GfFwu&, const GfFwu::Device& d) { progress.push_back ({ d.progressState, d.percent }); });
    }

    void TearDown() override
    {
        // The stack is stopped while the tick source, which captures this, is still installed.
        gfStop();
        gfSetTickSource (nullptr);
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all (folder, ignored);
    }

    std::string pattern() const { return folder + "/*.fwu"; }

    void writeFwu (const std::string& name, const std::vector<std::uint8_t>& bytes) { writeFile (folder + "/" + name, bytes); }

    // Hands the bytes to the stack as a mail for the engine's program id, as if the module had
    // sent it.
    void receive (const std::vector<std::uint8_t>& mail) { gfReceiveMail (GfFwu::programId, mail.data(), mail.size()); }
    void receive (const MailBytes& mail) { receive (mail.bytes); }

    void advance (std::uint32_t ms)
    {
        // The clock moves first and is then dispatched once, so a timer due at the new tick fires
        // within this call.
        tick += ms;
        gfDispatch();
    }

    /** The mails sent since the last call. */
    std::vector<std::vector<std::uint8_t>> takeSent()
    {
        std::vector<std::vector<std::uint8_t>> mails;
        // Each recorded frame starts with GfMail::frameHeaderSize header bytes; dropping them
        // leaves each mail beginning with its primitive.
        for (const auto& frame : driver.sent)
            mails.emplace_back (frame.begin() + GfMail::frameHeaderSize, frame.end());
        // Clearing the record makes each call return only the mails sent since the previous one.
        driver.sent.clear();
        return mails;
    }

    std::vector<std::uint16_t> takeSentPrimitives()
    {
        std::vector<std::uint16_t> primitives;
        for (const auto& mail : takeSent())
            primitives.push_back (mail16 (mail, 0));
        return primitives;
    }

    /** Enables the engine and answers its handshake as a module that takes 16-bit ids. */
    void handshake()
    {
        fwu.CmdEnable (1);
        // The answers come in the order of the engine's requests: a features confirm with status
        // 0, then two enable confirms, the second of which answers the final enable request and
        // stops the retry timer.
        receive (MailBytes (GfFwu::API_FWU_SET_FEATURES_CFM).put8 (0).put8 (1));
        receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));
        receive (MailBytes (GfFwu::API_FWU_ENABLE_CFM).put8 (0));
        // Drops the handshake's own requests, so a test starts with an empty record.
        takeSent();
    }

    static MailBytes announcement (std::uint16_t primitive, std::uint16_t deviceNr, const ImageData& image, std::uint8_t mode,
                                   const FwuLinkDate& date)
    {
        MailBytes m (primitive);
        // Only the device-notify indication has an extra byte before the device number.
        if (primitive == GfFwu::API_FWU_DEVICE_NOTIFY_IND)
            m.put8 (1);
        // After the device number come the device id, a zero 32-bit field, the mode byte, the link
        // date, and the image start and size taken from the given image.
        m.put16 (deviceNr).put32 (image.deviceId).put32 (0).put8 (mode).putDate (date).put32 (image.start).put32 (image.size);
        return m;
    }

    std::string folder;
    std::uint32_t tick = 1000;
    TraceCapture trace;
    CallLog log;
    // Members are built in declaration order, so log exists before driver takes a reference to it.
    TestDriver driver { log };
    GfFwu fwu;
    std::vector<std::pair<int, int>> statuses;   // device, status
    std::vector<std::pair<int, int>> progress;   // progress state, percent
};
} // namespace radiotest
