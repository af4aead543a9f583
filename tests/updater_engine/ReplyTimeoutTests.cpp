// Each test waits out the 10 s reply time-out once; they run as separate processes side by side.

#include "ProductFixture.h"

namespace
{
// Adds elapsed-time measurement to ProductFixture, which supplies the bus, progress, device and
// updater.
class ReplyTimeout : public ProductFixture
{
protected:
    double elapsedSince (double start) const { return juce::Time::getMillisecondCounterHiRes() - start; }
};
}

TEST_F (ReplyTimeout, ASilentBootloaderFailsTheUpdateAfterTheReplyTimeOut)
{
    auto& product = plugProduct (Kind::kq7, { "mute:E" });
    auto& u = makeUpdater (Kind::kq7);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (u.update (progress));
    EXPECT_GE (elapsedSince (start), 9990.0); // whole milliseconds on the updater's clock
    EXPECT_LT (elapsedSince (start), 15000.0) << "one time-out, its last read included";
    // Progress still ends at 100 when the update fails.
    EXPECT_EQ (progress, 100);
    // Exactly one event starting with "E " and none starting with "P ", so the update stopped at
    // the unanswered step.
    EXPECT_EQ (countEvents (product, "E "), 1);
    EXPECT_EQ (countEvents (product, "P "), 0);
}

TEST_F (ReplyTimeout, ALateReplyWithinTheTimeOutIsTaken)
{
    plugProduct (Kind::kq7, { "late:V:2600" });
    auto& u = makeUpdater (Kind::kq7);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (u.connectDevice (false));
    // connectDevice returned only after the delayed reply, and it took that reply as the device
    // version.
    EXPECT_GE (elapsedSince (start), 2500.0);
    EXPECT_TRUE (u.getDeviceVersion() == (FirmwareVersion { 1, 2, 2 }));
}

TEST_F (ReplyTimeout, RunningFirmwareThatIgnoresTheRestartRequest)
{
    // false: the product starts in its firmware, not in its bootloader.
    auto& product = plugProduct (Kind::kq7, { "ignore-restart" }, false);
    auto& u = makeUpdater (Kind::kq7);
    ASSERT_TRUE (u.connectDevice (true));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (u.requestBootloader());
    EXPECT_GE (elapsedSince (start), 9990.0); // whole milliseconds on the updater's clock
    // The ignored request leaves the updater with no open device.
    EXPECT_FALSE (u.isDeviceOpen());
    EXPECT_EQ (countEvents (product, "restart-request ignored"), 1);
    EXPECT_FALSE (product.inBootloader());
}
