/*
 * Exercises the HID layer against simulated echo devices on a private bus. openHidDevice runs
 * either as a probe or as an open, and returns 0 when nothing matches, 1 for a match and 2 when
 * the record's own interface is still there. The tests also cover the process-wide list of open
 * paths, and writeReport and readReply on an open record. Each test gets its own PrivateBus
 * through the fixture, and TearDown empties the open list so no connection carries over into the
 * next test.
 */
#include "support/PrivateBus.h"
#include "support/UnopenableInterface.h"
#include "support/WaitUntil.h"

#include "engine/HidLayer.h"
#include "platform/VendorId.h"
#include "sim/EchoDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>

using testsupport::waitUntil;

namespace
{
constexpr std::uint16_t echoProduct = 0x00EE;

// The text openHidDevice matches devices against, built from the vendor id and the echo product
// id; an opened record's path contains it.
const std::string echoMatch = platform::hid::matchText (platform::vantVendorId, echoProduct);

class HidLayer : public ::testing::Test
{
protected:
    // An open call that finds nothing empties the process-wide list, so no handle outlives the test.
    void TearDown() override
    {
        // A match that no device has makes the open call find nothing, which is what closes every
        // listed handle.
        HidDeviceRecord none;
        openHidDevice ("no such device", none, true);
    }

    testsupport::PrivateBus bus;
};

// Returns the bytes of the first log entry that came from the host, or an empty vector while the
// host has sent nothing; the test using it writes a single report.
std::vector<std::uint8_t> lastHostReport (const sim::VirtualHidDevice& device)
{
    for (const auto& entry : device.log())
        if (entry.fromHost)
            return entry.bytes;
    return {};
}
}

TEST_F (HidLayer, ProbeAndOpenFollowTheRecordsOwnInterface)
{
    HidDeviceRecord record;
    // With nothing plugged, both a probe and an open find nothing.
    EXPECT_EQ (openHidDevice (echoMatch, record, false), 0);
    EXPECT_EQ (openHidDevice (echoMatch, record, true), 0);
    EXPECT_FALSE (record.isOpen());

    // The second argument is the output report length, which the opened record reports back.
    sim::EchoDevice device (echoProduct, 65);
    ASSERT_TRUE (device.plug());

    EXPECT_EQ (openHidDevice (echoMatch, record, false), 1);
    EXPECT_FALSE (record.isOpen()) << "a probe opens nothing";

    EXPECT_EQ (openHidDevice (echoMatch, record, true), 1);
    ASSERT_TRUE (record.isOpen());
    EXPECT_NE (record.path.find (echoMatch), std::string::npos);
    EXPECT_EQ (record.versionNumber, 0x0100);
    EXPECT_EQ (record.outputReportLength, 65);

    // The record's own interface: 2, and nothing is reopened.
    const auto connection = record.connection;
    // The record already holds this interface, so both calls return 2, the connection is unchanged
    // and the list still has one path.
    EXPECT_EQ (openHidDevice (echoMatch, record, false), 2);
    EXPECT_EQ (openHidDevice (echoMatch, record, true), 2);
    EXPECT_EQ (record.connection, connection);
    EXPECT_EQ (openHidDevicePaths(), std::vector<std::string> { record.path });

    device.unplug();
    // After the unplug, the open call also closes the record.
    EXPECT_EQ (openHidDevice (echoMatch, record, false), 0);
    EXPECT_EQ (openHidDevice (echoMatch, record, true), 0);
    EXPECT_FALSE (record.isOpen()) << "an open call that finds nothing closes the record";
}

TEST_F (HidLayer, TwoCollectionsAreBothOpenedAndTheRecordGetsTheFirst)
{
    // The third argument is the interface number. The interface-1 device is plugged first, yet the
    // record gets the mi_00 path, which also heads the list.
    sim::EchoDevice second (echoProduct, 65, 1);
    sim::EchoDevice first (echoProduct, 65, 0);
    ASSERT_TRUE (second.plug());
    ASSERT_TRUE (first.plug());

    HidDeviceRecord record;
    EXPECT_EQ (openHidDevice (echoMatch, record, true), 1);
    const auto paths = openHidDevicePaths();
    ASSERT_EQ (paths.size(), 2u);
    EXPECT_EQ (record.path, paths[0]);
    EXPECT_NE (record.path.find ("mi_00"), std::string::npos);
    // Both interfaces were opened, each seeing exactly one connection.
    EXPECT_TRUE (waitUntil ([&] { return first.connectionCount() == 1 && second.connectionCount() == 1; }, 2000));

    // Removing the record's connection from the list leaves the record's own handle working.
    closeHidDevice (record);
    // Only the second interface is still listed.
    EXPECT_EQ (openHidDevicePaths(), std::vector<std::string> { second.socketPath() });
    const std::uint8_t payload[1] = { 'I' };
    ASSERT_TRUE (writeReport (record, 2, payload, 1));
    std::uint8_t reply[9] = {};
    EXPECT_EQ (readReply (record, reply), platform::hid::IoResult::done);
}

TEST_F (HidLayer, InterfacesListedBeforeKeepTheirPlaceAheadOfNewOnes)
{
    sim::EchoDevice first (echoProduct, 65, 0), second (echoProduct, 65, 1);
    const auto firstPath = first.socketPath();
    const auto secondPath = second.socketPath();

    ASSERT_TRUE (second.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (echoMatch, record, true), 1);
    ASSERT_EQ (record.path, secondPath);

    // Enumeration finds the new interface first, but the one listed before stays ahead of it.
    ASSERT_TRUE (first.plug());
    // Returns 2 because the record's interface is still present, even though this call also opened
    // the new interface.
    EXPECT_EQ (openHidDevice (echoMatch, record, true), 2);
    EXPECT_EQ (record.path, secondPath);
    EXPECT_EQ (openHidDevicePaths(), (std::vector<std::string> { secondPath, firstPath }));

    // A record of its own gets the first interface this call opened, whatever the list order.
    HidDeviceRecord other;
    EXPECT_EQ (openHidDevice (echoMatch, other, true), 1);
    EXPECT_EQ (other.path, firstPath);
    EXPECT_EQ (openHidDevicePaths(), (std::vector<std::string> { secondPath, firstPath }));
}

TEST_F (HidLayer, TheOnlyMatchCannotBeOpened)
{
    sim::EchoDevice device (echoProduct, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    // Opened once, so the record has a path that the failing open must clear.
    ASSERT_EQ (openHidDevice (echoMatch, record, true), 1);

    device.unplug();
    // Listens on the bus under the same product id but cannot be opened, so enumeration still
    // finds it.
    testsupport::UnopenableInterface held (bus.path(), echoProduct);
    ASSERT_TRUE (held.isListening());

    EXPECT_EQ (openHidDevice (echoMatch, record, false), 1) << "present, though it cannot be opened";
    // The failing open leaves the record closed, its path empty and the list empty.
    EXPECT_EQ (openHidDevice (echoMatch, record, true), 0);
    EXPECT_FALSE (record.isOpen());
    EXPECT_TRUE (record.path.empty());
    EXPECT_TRUE (openHidDevicePaths().empty());
}

TEST_F (HidLayer, ReportsArePaddedRefusedWhenTooLongAndReadWithoutTheirId)
{
    sim::EchoDevice device (echoProduct, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (echoMatch, record, true), 1);

    const std::uint8_t payload[9] = { 'V', 1, 2, 3, 4, 5, 6, 7, 8 };
    ASSERT_TRUE (writeReport (record, 2, payload, sizeof (payload)));
    ASSERT_TRUE (waitUntil ([&] { return ! lastHostReport (device).empty(); }, 2000));

    // The host sent a full 65-byte output report: report id 2 in byte 0, the nine payload bytes in
    // bytes 1-9 and zeros after them.
    std::vector<std::uint8_t> expected (65, 0);
    expected[0] = 2;
    std::copy (std::begin (payload), std::end (payload), expected.begin() + 1);
    EXPECT_EQ (lastHostReport (device), expected);

    // The echo comes back as a 65-byte input report; the layer hands back bytes 1-9.
    std::uint8_t reply[9] = {};
    ASSERT_EQ (readReply (record, reply), platform::hid::IoResult::done);
    EXPECT_TRUE (std::equal (std::begin (payload), std::end (payload), reply));

    // 64 bytes plus the report id fill the 65-byte report exactly; one byte more is refused.
    std::vector<std::uint8_t> longest (64, 0xAB);
    EXPECT_TRUE (writeReport (record, 3, longest.data(), 64));
    longest.push_back (0xAB);
    EXPECT_FALSE (writeReport (record, 3, longest.data(), 65)) << "a payload that does not fit is refused";
}

TEST_F (HidLayer, ReadsTimeOutAndFailOnceTheDeviceIsGone)
{
    sim::EchoDevice device (echoProduct, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (echoMatch, record, true), 1);

    // A non-zero first byte shows whether a failed read touched the buffer.
    std::uint8_t reply[9] = { 0x55 };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // A 300 ms wait gives timedOut no sooner than 290 ms, which leaves room for clock granularity.
    EXPECT_EQ (readReply (record, reply, 300), platform::hid::IoResult::timedOut);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 290.0);
    EXPECT_EQ (reply[0], 0x55) << "out is untouched on failure";

    device.unplug();
    const auto gone = juce::Time::getMillisecondCounterHiRes();
    // With the device gone, a read with the default wait returns failed at once instead of waiting
    // out its time, and a write fails as well.
    EXPECT_EQ (readReply (record, reply), platform::hid::IoResult::failed);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - gone, 1000.0) << "well short of the 2000 ms wait";
    const std::uint8_t payload[1] = { 'V' };
    EXPECT_FALSE (writeReport (record, 2, payload, 1));
}

TEST_F (HidLayer, CopiesHoldTheirOwnHandle)
{
    sim::EchoDevice device (echoProduct, 65);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (echoMatch, record, true), 1);

    // The copy carries the same path and connection value. Resetting the optional destroys the
    // copy, and the original still writes and reads, so destroying a copy leaves the original's
    // handle open.
    std::optional<HidDeviceRecord> copy (record);
    EXPECT_EQ (copy->path, record.path);
    EXPECT_EQ (copy->connection, record.connection);
    copy.reset();

    const std::uint8_t payload[1] = { 'I' };
    ASSERT_TRUE (writeReport (record, 2, payload, 1));
    std::uint8_t reply[9] = {};
    EXPECT_EQ (readReply (record, reply), platform::hid::IoResult::done);
    EXPECT_EQ (reply[0], 'I');
}

TEST_F (HidLayer, AnInterfaceWithoutOutputReportLengthTakesNoWrites)
{
    // An output report length of 0 is reported as 0, and the record then refuses every write.
    sim::EchoDevice device (echoProduct, 0);
    ASSERT_TRUE (device.plug());
    HidDeviceRecord record;
    ASSERT_EQ (openHidDevice (echoMatch, record, true), 1);
    EXPECT_EQ (record.outputReportLength, 0);

    const std::uint8_t payload[1] = { 'V' };
    EXPECT_FALSE (writeReport (record, 2, payload, 1));
}

TEST_F (HidLayer, AWriteThatCannotGetThroughEndsWhenTheThreadIsAskedToExit)
{
    // A device that listens but never takes its connections: the host's reports pile up in the
    // connection until a write has to wait.
    sim::DeviceDescriptor descriptor;
    descriptor.vendorId = platform::vantVendorId;
    descriptor.productId = echoProduct;
    // 1025 bytes: one report id plus the 1024-byte blocks the writer sends.
    descriptor.outputReportLength = 1025;
    // The bus entry is a JSON descriptor file beside a socket with the same base name.
    const auto entry = bus.path() + "/" + echoMatch + "&stuck";
    std::ofstream (entry + ".json") << juce::JSON::toString (descriptor.toJson()).toStdString();

    const int listener = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address is zero-initialised and at most size - 1 bytes are copied, so sun_path stays
    // null-terminated.
    std::strncpy (address.sun_path, (entry + ".sock").c_str(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    // The listener never accepts, so the connection's buffer fills and a write eventually has to
    // wait.
    ASSERT_EQ (::listen (listener, 4), 0);

    struct Writer : public juce::Thread
    {
        Writer() : juce::Thread ("writer") {}

        void run() override
        {
            HidDeviceRecord record;
            // When the stuck interface cannot be opened, the thread returns and written stays 0,
            // so the wait below fails.
            if (openHidDevice (echoMatch, record, true) != 1)
                return;

            const std::vector<std::uint8_t> block (1024, 0x5A);
            while (! threadShouldExit() && writeReport (record, 3, block.data(), 1024))
                ++written;
        }

        // Atomic because the test thread polls it while the writer increments it.
        std::atomic<int> written { 0 };
    } writer;

    writer.startThread();
    // Holds once at least one write succeeded and the count then stayed the same for 100 ms.
    ASSERT_TRUE (waitUntil ([&] {
        const int before = writer.written;
        juce::Thread::sleep (100);
        return before > 0 && writer.written == before;
    }, 5000)) << "the writes come to a stop";

    writer.signalThreadShouldExit();
    EXPECT_TRUE (writer.waitForThreadToExit (1000)) << "the waiting write ends on the exit request, well short of its 2000 ms";
    // A second, longer wait makes sure the thread has ended before writer is destroyed, even when
    // the expectation above failed.
    writer.waitForThreadToExit (5000);
    ::close (listener);
}
