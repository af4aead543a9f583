// A simulated device that streams at a real device's pace, and what a host that stalls meanwhile
// sees of it on the virtual bus.

#include "platform/Hid.h"
#include "platform/VendorId.h"
#include "sim/VirtualHidDevice.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform::hid;

namespace
{
// Streams count numbered reports to the first host that connects, paced as the simulators pace
// their streams: by what waits unread.
class StreamingDevice final : public sim::VirtualHidDevice
{
public:
    static constexpr int count = 1000;

    StreamingDevice() : VirtualHidDevice (matchText (platform::vantVendorId, 0x00F1), descriptor()) {}
    ~StreamingDevice() override { unplug(); }

    int produced() const { return next; }
    bool allLeftTheDevice() const { return next == count && unreadInputBytes() == 0; }

protected:
    void onOutputReport (const std::uint8_t*, std::size_t) override {}
    void onConnectionOpened() override { streaming = true; }

    void onIdle() override
    {
        constexpr std::size_t window = 16 * 65;
        while (streaming && next < count && unreadInputBytes() < window)
        {
            std::vector<std::uint8_t> report (65, 0);
            report[0] = 1;
            report[1] = static_cast<std::uint8_t> (next & 0xFF);
            report[2] = static_cast<std::uint8_t> (next >> 8);
            sendInputReport (std::move (report));
            ++next;
        }
        if (next < count)
            idleWhenHostReads();
    }

private:
    static sim::DeviceDescriptor descriptor()
    {
        sim::DeviceDescriptor d;
        d.vendorId = platform::vantVendorId;
        d.productId = 0x00F1;
        d.inputReportId = 1;
        return d;
    }

    std::atomic<bool> streaming { false };
    std::atomic<int> next { 0 };
};

// Every report that reaches the host, read until a second passes without one.
std::vector<int> readAll (Handle& handle)
{
    std::vector<int> numbers;
    std::uint8_t report[65];
    while (handle.read (report, sizeof (report), 1000) == IoResult::done)
        numbers.push_back (report[1] | report[2] << 8);
    return numbers;
}
} // namespace

TEST (FixedRateStream, ByDefaultAStreamWaitsForAStalledHostAndLosesNothing)
{
    testsupport::PrivateBus bus;
    StreamingDevice device;
    ASSERT_TRUE (device.plug());
    auto handle = open (device.socketPath());
    ASSERT_NE (handle, nullptr);

    std::this_thread::sleep_for (std::chrono::seconds (1));
    EXPECT_LT (device.produced(), StreamingDevice::count);

    const auto numbers = readAll (*handle);
    ASSERT_EQ (numbers.size(), static_cast<std::size_t> (StreamingDevice::count));
    for (int k = 0; k < StreamingDevice::count; ++k)
        ASSERT_EQ (numbers[(std::size_t) k], k);
}

TEST (FixedRateStream, AtAFixedRateAStreamGoesOnWithoutAStalledHostWhoLosesWhatTheBusCannotHold)
{
    testsupport::PrivateBus bus;
    StreamingDevice device;
    EXPECT_EQ (device.handleCommand ("rate fast"), juce::String ("bad rate"));
    ASSERT_EQ (device.handleCommand ("rate 1000"), juce::String ("ok"));
    ASSERT_TRUE (device.plug());
    auto handle = open (device.socketPath());
    ASSERT_NE (handle, nullptr);

    // The host reads nothing until the whole stream has left the device.
    ASSERT_TRUE (testsupport::waitUntil ([&] { return device.allLeftTheDevice(); }, 30000));

    // The virtual bus drops a report that a connection cannot take at once: the stalled host gets
    // the first reports, in order, and loses the rest (hidraw's own queue keeps them instead).
    const auto numbers = readAll (*handle);
    ASSERT_FALSE (numbers.empty());
    EXPECT_LT (numbers.size(), static_cast<std::size_t> (StreamingDevice::count));
    for (std::size_t k = 0; k < numbers.size(); ++k)
        ASSERT_EQ (numbers[k], (int) k);
}
