#include "FakeHidraw.h"
#include "support/PrivateBus.h"
#include "support/UnopenableInterface.h"
#include "support/WaitUntil.h"

#include "device/HidTransport.h"
#include "platform/VendorId.h"
#include "sim/EchoDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::millisecondsFor;
using testsupport::waitUntil;

namespace
{
constexpr std::uint16_t testProductId = 0x0011;

const std::string matchText = platform::hid::matchText (platform::vantVendorId, testProductId);

class HidTransportTest : public ::testing::Test
{
protected:
    void TearDown() override { closeAllHidDevices(); }

    std::vector<std::string> listedPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& entry : listOpenHidDevices())
            paths.push_back (entry.path);
        return paths;
    }

    testsupport::PrivateBus bus;
};

TEST_F (HidTransportTest, ProbeTellsPresenceWithoutOpening)
{
    sim::EchoDevice device (testProductId, 65);
    HidDeviceRecord record;

    EXPECT_EQ (openHidDevice (matchText, record, false), hidNoMatch);

    ASSERT_TRUE (device.plug());
    EXPECT_EQ (openHidDevice (matchText, record, false), hidOtherMatch);
    EXPECT_FALSE (record.isOpen());
    EXPECT_TRUE (waitUntil ([&] { return device.connectionCount() == 0; }, 10000));

    // Another product id does not match.
    EXPECT_EQ (openHidDevice (platform::vantVendorId, 0x0012, record, false), hidNoMatch);

    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    ASSERT_TRUE (record.isOpen());
    auto* handle = record.getHandle();

    // The record's own interface: 2, nothing changes.
    EXPECT_EQ (openHidDevice (matchText, record, false), hidRecordMatches);
    EXPECT_EQ (record.getHandle(), handle);

    device.unplug();
    EXPECT_EQ (openHidDevice (matchText, record, false), hidNoMatch);
    EXPECT_TRUE (record.isOpen());   // a probe never touches the record
}

TEST_F (HidTransportTest, OpenKeepsTheRecordsOwnInterfaceAndListsIt)
{
    sim::EchoDevice device (testProductId, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;

    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    const auto path = record.getPath();
    auto* handle = record.getHandle();
    EXPECT_EQ (record.getInputReportLength(), 65);
    EXPECT_EQ (record.getOutputReportLength(), 65);

    EXPECT_EQ (openHidDevice (matchText, record, true), hidRecordMatches);
    EXPECT_EQ (record.getHandle(), handle);
    EXPECT_EQ (listedPaths(), std::vector<std::string> { path });

    // The list holds a duplicate of the record's handle, found by the record's own handle: closed
    // with the record, it leaves the device no connection.
    closeHidDevice (record.getHandle());
    EXPECT_TRUE (listedPaths().empty());
    EXPECT_TRUE (record.isOpen());
    EXPECT_TRUE (waitUntil ([&] { return device.connectionCount() == 1; }, 10000));
    record.close();
    EXPECT_TRUE (waitUntil ([&] { return device.connectionCount() == 0; }, 10000));

    // The list's own handle finds its entry too.
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    closeHidDevice (listOpenHidDevices().front().handle);
    EXPECT_TRUE (listedPaths().empty());
    closeHidDevice (nullptr);
}

// A device that goes away is seen gone at the next probe, which closes the list's copy of its
// connection there and then: the kernel keeps a removed device's hidraw node while a descriptor
// on it is open, so the device would come back under another node.
TEST_F (HidTransportTest, AProbeClosesTheListsCopyOfAnInterfaceThatWentAway)
{
    testsupport::FakeHidraw kernel;
    testsupport::FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = testsupport::vendorDescriptor ({ { 'i', 4, 64 }, { 'o', 5, 64 } });
    auto& console = kernel.plug (0, spec);

    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    ASSERT_EQ (record.getPath(), console.path());
    EXPECT_EQ (console.openFiles(), 1);

    // Probes that find it, or look for another identity, leave its copy alone.
    EXPECT_EQ (openHidDevice (matchText, record, false), hidRecordMatches);
    EXPECT_EQ (openHidDevice (platform::vantVendorId, 0x0019, record, false), hidNoMatch);
    EXPECT_EQ (listedPaths(), std::vector<std::string> { console.path() });

    // Enumeration may keep its last list a moment (the fake kernel's sysfs sends no event): the
    // connection thread's probes come every 200 ms.
    console.unplug();
    EXPECT_EQ (console.openFiles(), 1) << "the node stays taken while the host holds it";
    ASSERT_TRUE (waitUntil ([&] { return openHidDevice (matchText, record, false) == hidNoMatch; }, 10000, 50));
    EXPECT_TRUE (listedPaths().empty());
    record.close();
    EXPECT_EQ (console.openFiles(), 0);
}

TEST_F (HidTransportTest, OpenTakesTheFirstOfTwoMatchingInterfacesAndListsBoth)
{
    sim::EchoDevice first (testProductId, 65, 0), second (testProductId, 65, 1);
    ASSERT_TRUE (first.plug());
    ASSERT_TRUE (second.plug());
    HidDeviceRecord record;

    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    const auto paths = listedPaths();
    ASSERT_EQ (paths.size(), 2u);
    EXPECT_NE (paths[0].find ("mi_00"), std::string::npos);
    EXPECT_NE (paths[1].find ("mi_01"), std::string::npos);
    EXPECT_EQ (record.getPath(), paths[0]);
    const auto entries = listOpenHidDevices();
    EXPECT_TRUE (std::all_of (entries.begin(), entries.end(), [] (const OpenHidDeviceEntry& e) { return e.handle != nullptr; }));

    // Nothing present any more: the record is closed, the list empty.
    first.unplug();
    second.unplug();
    EXPECT_EQ (openHidDevice (matchText, record, true), hidNoMatch);
    EXPECT_FALSE (record.isOpen());
    EXPECT_TRUE (record.getPath().empty());
    EXPECT_TRUE (listedPaths().empty());
}

TEST_F (HidTransportTest, InterfacesListedBeforeKeepTheirPlaceAheadOfNewOnes)
{
    sim::EchoDevice first (testProductId, 65, 0), second (testProductId, 65, 1);
    const auto firstPath = first.socketPath();
    const auto secondPath = second.socketPath();

    ASSERT_TRUE (second.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    ASSERT_EQ (record.getPath(), secondPath);

    // Enumeration finds the new interface first, but the one listed before stays ahead of it.
    ASSERT_TRUE (first.plug());
    EXPECT_EQ (openHidDevice (matchText, record, true), hidRecordMatches);
    EXPECT_EQ (record.getPath(), secondPath);
    EXPECT_EQ (listedPaths(), (std::vector<std::string> { secondPath, firstPath }));

    // A record of its own gets the first interface this call opened, whatever the list order.
    HidDeviceRecord other;
    EXPECT_EQ (openHidDevice (matchText, other, true), hidOtherMatch);
    EXPECT_EQ (other.getPath(), firstPath);
    EXPECT_EQ (listedPaths(), (std::vector<std::string> { secondPath, firstPath }));
}

TEST_F (HidTransportTest, TheOnlyMatchCannotBeOpened)
{
    sim::EchoDevice device (testProductId, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);

    device.unplug();
    testsupport::UnopenableInterface held (bus.path(), testProductId);
    ASSERT_TRUE (held.isListening());

    EXPECT_EQ (openHidDevice (matchText, record, false), hidOtherMatch) << "present, though it cannot be opened";
    EXPECT_EQ (openHidDevice (matchText, record, true), hidNoMatch);
    EXPECT_FALSE (record.isOpen());
    EXPECT_TRUE (record.getPath().empty());
    EXPECT_TRUE (listedPaths().empty());
}

TEST_F (HidTransportTest, WritePadsThePayloadToTheReportLength)
{
    sim::EchoDevice device (testProductId, 2049);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);

    std::uint8_t payload[64];
    for (int i = 0; i < 64; ++i)
        payload[i] = (std::uint8_t) (i + 1);

    ASSERT_TRUE (writeReport (record, 5, payload, sizeof (payload)));
    ASSERT_TRUE (waitUntil ([&] { return ! device.log().empty(); }, 2000));

    const auto sent = device.log().front();
    ASSERT_TRUE (sent.fromHost);
    ASSERT_EQ (sent.bytes.size(), 2049u);
    EXPECT_EQ (sent.bytes[0], 5);
    EXPECT_TRUE (std::equal (payload, payload + 64, sent.bytes.begin() + 1));
    EXPECT_TRUE (std::all_of (sent.bytes.begin() + 65, sent.bytes.end(), [] (std::uint8_t b) { return b == 0; }));
}

TEST_F (HidTransportTest, ALongerPayloadIsCutToTheReport)
{
    sim::EchoDevice device (testProductId, 9);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);

    const std::uint8_t payload[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    ASSERT_TRUE (writeReport (record, 2, payload, sizeof (payload)));
    ASSERT_TRUE (waitUntil ([&] { return ! device.log().empty(); }, 2000));
    EXPECT_EQ (device.log().front().bytes, (std::vector<std::uint8_t> { 2, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST_F (HidTransportTest, ReadHandsBackTheIdAndTheBytesAfterIt)
{
    sim::EchoDevice device (testProductId, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);

    // Whatever the id: filtering is the caller's business.
    for (std::uint8_t id : { 4, 9 })
    {
        const std::uint8_t payload[4] = { 0xA1, 0xB2, 0xC3, 0xD4 };
        ASSERT_TRUE (writeReport (record, id, payload, sizeof (payload)));

        std::uint8_t out[3] = {};
        std::uint8_t reportId = 0;
        ASSERT_TRUE (readReport (record, out, sizeof (out), reportId));
        EXPECT_EQ (reportId, id);
        EXPECT_EQ (out[0], 0xA1);
        EXPECT_EQ (out[1], 0xB2);
        EXPECT_EQ (out[2], 0xC3);
    }
}

TEST_F (HidTransportTest, AReadThatTimesOutLeavesItsOutputsAlone)
{
    sim::EchoDevice device (testProductId, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);

    std::uint8_t out[4] = { 7, 7, 7, 7 };
    std::uint8_t reportId = 42;
    const auto elapsed = millisecondsFor ([&] { EXPECT_FALSE (readReport (record, out, sizeof (out), reportId)); });

    // One 2000 ms wait: a second one would be plainly wrong, a busy machine's lateness is not.
    EXPECT_GE (elapsed, 1900);
    EXPECT_LT (elapsed, 4000);
    EXPECT_EQ (reportId, 42);
    EXPECT_EQ (out[0], 7);
    EXPECT_FALSE (record.isConnectionLost());
}

TEST_F (HidTransportTest, UnreadableCapabilitiesFailEveryWrite)
{
    sim::EchoDevice device (testProductId, 0);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    ASSERT_TRUE (record.isOpen());
    EXPECT_EQ (record.getOutputReportLength(), 0);
    EXPECT_EQ (record.getInputReportLength(), 0);

    const std::uint8_t payload[1] = { 1 };
    EXPECT_FALSE (writeReport (record, 5, payload, 1));
    EXPECT_FALSE (writeReport (record, 5, payload, 0));
    EXPECT_FALSE (waitForOverlappedIo (record));
}

TEST_F (HidTransportTest, CopiesOwnTheirHandles)
{
    sim::EchoDevice device (testProductId, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);

    {
        HidDeviceRecord copy (record);
        EXPECT_TRUE (copy.isOpen());
        EXPECT_NE (copy.getHandle(), record.getHandle());
        EXPECT_EQ (copy.getPath(), record.getPath());
        EXPECT_EQ (copy.getOutputReportLength(), 65);
    }

    // The copy is gone; the original still works.
    const std::uint8_t payload[2] = { 1, 2 };
    ASSERT_TRUE (writeReport (record, 3, payload, 2));
    std::uint8_t out[2] = {};
    std::uint8_t reportId = 0;
    EXPECT_TRUE (readReport (record, out, 2, reportId));
    EXPECT_EQ (reportId, 3);

    HidDeviceRecord closed;
    HidDeviceRecord copyOfClosed (closed);
    EXPECT_FALSE (copyOfClosed.isOpen());

    // Closing keeps the report lengths.
    record.close();
    EXPECT_FALSE (record.isOpen());
    EXPECT_TRUE (record.getPath().empty());
    EXPECT_EQ (record.getInputReportLength(), 65);
}

TEST_F (HidTransportTest, AnUnpluggedDeviceFailsReadsAndWritesAtOnce)
{
    sim::EchoDevice device (testProductId, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (matchText, record, true), hidOtherMatch);
    device.unplug();

    std::uint8_t out[4] = {};
    std::uint8_t reportId = 0;
    const auto elapsed = millisecondsFor ([&] {
        EXPECT_FALSE (readReport (record, out, sizeof (out), reportId));
        EXPECT_FALSE (writeReport (record, 5, out, sizeof (out)));
    });
    // Waiting out either call's 2000 ms time-out takes all of it: anything shorter shows that
    // neither waited, with two seconds of room for a busy machine.
    EXPECT_LT (elapsed, 2000) << "one of the two waited out its time-out";
    EXPECT_TRUE (record.isConnectionLost());
}
} // namespace
