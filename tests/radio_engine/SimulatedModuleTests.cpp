// The simulated radio module's side of the update, mail by mail, through the real HID transport.

#include "radio_engine/EngineFixture.h"
#include "radio_stack/StackLoop.h"

#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include "engine/radio/GfWinHidDriver.h"
#include "sim/RadioModuleDevice.h"

using namespace radiotest;
using testsupport::waitUntil;

namespace
{
/** Keeps every update mail and restart the module sends. */
class MailRecorder : public GfDescriptor
{
public:
    MailRecorder() : GfDescriptor (gfComponentBaseName, "MailRecorder", 3) {}

    // Subscribes to each listed program id with the same callback. Each callback appends under the
    // lock that take() also holds, because the mails arrive through the stack while the test
    // thread takes them.
    std::vector<Subscription> subscriptions() override
    {
        std::vector<Subscription> list;
        for (std::uint16_t p : { 0x4F01, 0x4F02, 0x4F05, 0x4F07, 0x4F09, 0x4F0B, 0x4F0C, 0x4F0D, 0x4F11, 0xF0F4 })
            list.push_back ({ p, 2, [this] (const std::uint8_t* mail, std::size_t n) {
                                 std::lock_guard<std::mutex> guard (lock);
                                 mails.emplace_back (mail, mail + n);
                             } });
        return list;
    }

    std::vector<std::vector<std::uint8_t>> take()
    {
        std::lock_guard<std::mutex> guard (lock);
        // Swaps out the mails collected so far and leaves an empty list, so each call returns only
        // what arrived since the previous call.
        return std::exchange (mails, {});
    }

    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> mails;
};

class SimulatedModule : public ::testing::Test
{
protected:
    // The module is plugged before the loop starts. A failed ASSERT here ends the test before its
    // body runs, and the body runs only once the loop reports gfStateRunning.
    void SetUp() override
    {
        ASSERT_TRUE (module.plug());
        loop.start ({ &driver, &recorder });
        ASSERT_TRUE (waitUntil ([&] { return loop.lastState() == gfStateRunning; }, 3000));
    }

    void TearDown() override { loop.stop(); }

    /** Sends a mail and returns what the module answered within a short while. */
    std::vector<std::vector<std::uint8_t>> exchange (const MailBytes& mail, std::size_t expected)
    {
        auto out = gfAllocMail (GfFwu::programId, static_cast<std::uint16_t> (mail.bytes.size()));
        std::copy (mail.bytes.begin(), mail.bytes.end(), out->mail());
        gfSendMail (std::move (out));

        std::vector<std::vector<std::uint8_t>> answers;
        waitUntil ([&] {
            auto more = recorder.take();
            answers.insert (answers.end(), more.begin(), more.end());
            return answers.size() >= expected;
        }, 3000);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        auto late = recorder.take();
        answers.insert (answers.end(), late.begin(), late.end());
        return answers;
    }

    // Members are constructed in this order and destroyed in reverse, so the recorder and the
    // driver go before the loop and the module they use.
    testsupport::PrivateBus bus;
    sim::RadioModuleDevice module;
    StackLoop loop;
    GfWinHidDriver driver { loop, 20 };
    MailRecorder recorder;
};
}

TEST_F (SimulatedModule, ItAnnouncesItsDevicesAndEndsAnUpdateAnsweredWithoutRanges)
{
    auto answers = exchange (MailBytes (GfFwu::API_FWU_SET_FEATURES_REQ).put8 (1), 1);
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0], (std::vector<std::uint8_t> { 0x11, 0x4F, 0, 1 }));

    answers = exchange (MailBytes (GfFwu::API_FWU_ENABLE_REQ).put8 (1).put8 (3), 3);
    ASSERT_EQ (answers.size(), 3u);
    EXPECT_EQ (answers[0], (std::vector<std::uint8_t> { 0x01, 0x4F, 0 }));
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto& m = answers[1 + i];
        const auto& recipe = sim::radioImageRecipes[i];
        // Each device notification is 27 bytes. Its fields are read at fixed offsets with mail16
        // and mail32 and compared with the recipe of the same index.
        ASSERT_EQ (m.size(), 27u);
        EXPECT_EQ (mail16 (m, 0), GfFwu::API_FWU_DEVICE_NOTIFY_IND);
        EXPECT_EQ (m[2], 1) << "present";
        EXPECT_EQ (mail16 (m, 3), recipe.deviceNr);
        EXPECT_EQ (mail32 (m, 5), recipe.deviceId);
        EXPECT_EQ (mail32 (m, 9), recipe.targetData);
        EXPECT_EQ (m[13], 1) << "FwuMode Main";
        EXPECT_EQ (std::vector<std::uint8_t> (m.begin() + 14, m.begin() + 19), (std::vector<std::uint8_t> { 0x23, 0x06, 0x01, 0x09, 0x00 }));
        EXPECT_EQ (mail32 (m, 19), recipe.rangeStart);
        EXPECT_EQ (mail32 (m, 23), recipe.rangeSize);
    }

    // Asked to update device 1: it is busy (18), device 0 is left alone (0), and the module asks.
    answers = exchange (MailBytes (GfFwu::API_FWU_UPDATE_REQ).put16 (1).put8 (1), 2);
    ASSERT_EQ (answers.size(), 2u);
    EXPECT_EQ (answers[0], (std::vector<std::uint8_t> { 0x0C, 0x4F, 1, 0, 2, 0, 18 }));
    EXPECT_EQ (mail16 (answers[1], 0), GfFwu::API_FWU_UPDATE_IND);
    EXPECT_EQ (mail16 (answers[1], 2), 1);

    // No ranges: nothing is asked, and with nothing more to do the module restarts.
    const auto flashBefore = module.devices()[1].flash;
    answers = exchange (MailBytes (GfFwu::API_FWU_UPDATE_RES).put16 (1).putDate ({ 0x24, 0, 0, 0, 0 }).put32 (0).put32 (0), 1);
    ASSERT_EQ (answers.size(), 1u);
    // The answer is the two bytes of 0xF0F4, low byte first, which is one of the ids the recorder
    // subscribes to.
    EXPECT_EQ (answers[0], (std::vector<std::uint8_t> { 0xF4, 0xF0 }));
    // The empty update leaves device 1's flash exactly as it was.
    EXPECT_TRUE (module.devices()[1].flash == flashBefore);
}
