// The hidraw backend against a fake kernel interface (see FakeHidraw): no root, /dev or device.

#include "FakeHidraw.h"
#include "HidBackends.h"

#include "platform/Hid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

using namespace platform::hid;
using testsupport::FakeHidraw;
using testsupport::vendorDescriptor;

namespace
{
// The console's interface: numbered reports, output 3 of 2048 bytes beside output 5 of 64.
std::vector<std::uint8_t> consoleDescriptor()
{
    return vendorDescriptor ({ { 'o', 3, 2048 }, { 'i', 4, 64 }, { 'o', 5, 64 }, { 'i', 6, 2048 } });
}

std::optional<InterfaceInfo> find (const std::string& path)
{
    bool allRead = true;
    for (const auto& info : detail::enumerateHidraw ({}, allRead))
        if (info.path == path)
            return info;
    return std::nullopt;
}

std::vector<std::uint8_t> padded (std::uint8_t id, std::uint8_t fill, std::size_t payload, std::size_t length)
{
    std::vector<std::uint8_t> report (length, 0);
    report[0] = id;
    std::fill (report.begin() + 1, report.begin() + 1 + static_cast<std::ptrdiff_t> (payload), fill);
    return report;
}

struct HidrawBackend : ::testing::Test
{
    FakeHidraw kernel;
};
} // namespace

TEST_F (HidrawBackend, EnumeratesIdsCapabilitiesAndStringsOfUsbDevicesOnly)
{
    FakeHidraw::DeviceSpec usb;
    usb.reportDescriptor = consoleDescriptor();
    const auto& console = kernel.plug (0, usb);

    // A Bluetooth device under a USB radio: the radio's release and strings are not its own.
    FakeHidraw::DeviceSpec bluetooth = usb;
    bluetooth.bus = 0x0005;
    bluetooth.productId = 0x0019;
    bluetooth.hidName = "Pad over the air";
    bluetooth.serial = "";
    const auto& wireless = kernel.plug (1, bluetooth);

    const auto info = find (console.path());
    ASSERT_TRUE (info);
    EXPECT_EQ (info->vendorId, 0x2F3A);
    EXPECT_EQ (info->productId, 0x0011);
    EXPECT_EQ (info->versionNumber, 0x0102);
    EXPECT_EQ (info->usagePage, 0xFF00);
    EXPECT_EQ (info->inputReportLength, 2049);
    EXPECT_EQ (info->outputReportLength, 2049);
    EXPECT_EQ (info->inputReportId, 4);
    EXPECT_EQ (info->outputReportId, 3);

    auto handle = open (console.path());
    ASSERT_NE (handle, nullptr) << lastOpenError();
    EXPECT_EQ (handle->manufacturerString(), "Vant");
    EXPECT_EQ (handle->productString(), "Halvex Pro");
    EXPECT_EQ (handle->serialNumberString(), "HX-1");

    const auto other = find (wireless.path());
    ASSERT_TRUE (other);
    EXPECT_EQ (other->versionNumber, 0);

    auto remote = open (wireless.path());
    ASSERT_NE (remote, nullptr) << lastOpenError();
    EXPECT_EQ (remote->manufacturerString(), std::nullopt);
    EXPECT_EQ (remote->productString(), "Pad over the air");
    EXPECT_EQ (remote->serialNumberString(), std::nullopt);
}

TEST_F (HidrawBackend, ReportsGoOutAtTheirDeclaredLengthAndComeInWithTheirId)
{
    struct Case
    {
        const char* what;
        std::vector<testsupport::ReportSpec> reports;
    };
    const Case cases[] = {
        { "numbered both ways", { { 'o', 3, 2048 }, { 'i', 4, 64 }, { 'o', 5, 64 }, { 'i', 6, 2048 } } },
        { "numbered neither way", { { 'i', 0, 64 }, { 'o', 0, 64 } } },
        { "numbered outputs, unnumbered inputs", { { 'i', 0, 9 }, { 'o', 2, 9 }, { 'o', 3, 512 } } },
        { "unnumbered outputs, numbered inputs", { { 'i', 1, 9 }, { 'i', 7, 100 }, { 'o', 0, 32 } } },
    };

    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeHidraw::DeviceSpec spec;
        spec.reportDescriptor = vendorDescriptor (c.reports);
        auto& device = kernel.plug (number++, spec);

        auto handle = open (device.path());
        ASSERT_NE (handle, nullptr) << lastOpenError();
        const auto longestOut = static_cast<std::size_t> (handle->info().outputReportLength);

        for (const auto& r : c.reports)
        {
            const auto id = static_cast<std::uint8_t> (r.id);
            const auto bytes = static_cast<std::size_t> (r.bytes);
            if (r.kind == 'o')
            {
                // The programs pad every report to the longest output report, as Windows wants.
                ASSERT_EQ (handle->write (padded (id, 0x5A, std::min<std::size_t> (bytes, 9), longestOut).data(), longestOut, 1000),
                           IoResult::done);
                const auto writes = device.takeWrites();
                ASSERT_EQ (writes.size(), 1u);
                EXPECT_EQ (writes[0], padded (id, 0x5A, std::min<std::size_t> (bytes, 9), bytes + 1));
                continue;
            }

            // On the wire an unnumbered report has no id byte; the reader sees the 0 Windows puts first.
            auto sent = padded (id, 0xA5, bytes, bytes + 1);
            device.send (id != 0 ? sent : std::vector<std::uint8_t> (sent.begin() + 1, sent.end()));

            std::vector<std::uint8_t> got (4096, 0xEE);
            std::size_t length = 0;
            ASSERT_EQ (handle->read (got.data(), got.size(), 5000, &length), IoResult::done);
            got.resize (length);
            EXPECT_EQ (got, sent);
        }
    }
}

TEST_F (HidrawBackend, AReaderThatStallsLosesNothingOfAStreamAndDrainsWithoutWaiting)
{
    FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = consoleDescriptor();
    auto& device = kernel.plug (0, spec);

    auto handle = open (device.path());
    ASSERT_NE (handle, nullptr) << lastOpenError();
    auto second = handle->duplicate();
    ASSERT_NE (second, nullptr);

    // The device streams far more than the kernel's ring holds while nobody reads the handle. It
    // waits for room in the ring rather than dropping: the stream then goes on only as the
    // backend's own reading empties the ring, and a busy machine that keeps that reading from the
    // processor for a while slows the stream down instead of losing reports.
    constexpr int count = 1000;
    device.streamAtFixedRate (count, 4, 65, std::chrono::milliseconds (2), true);
    device.waitForStream();
    EXPECT_EQ (device.droppedReports(), 0) << "the ring stayed full for 10 s";

    // Read without waiting, alternately through the handle and its duplicate, which share one queue.
    std::uint8_t report[65];
    for (int k = 0; k < count; ++k)
    {
        auto& from = k % 2 == 0 ? *handle : *second;
        ASSERT_EQ (from.read (report, sizeof (report), 0), IoResult::done) << "report " << k;
        ASSERT_EQ (report[0], 4);
        ASSERT_EQ (report[1] | report[2] << 8, k);
    }
    EXPECT_EQ (handle->read (report, sizeof (report), 0), IoResult::timedOut);
    EXPECT_EQ (second->read (report, sizeof (report), 0), IoResult::timedOut);

    // A report that has just arrived is taken by a read that does not wait, whether or not the
    // backend's own reading has moved it yet: a drain before a command leaves nothing stale.
    for (int k = 0; k < 200; ++k)
    {
        device.send (padded (4, static_cast<std::uint8_t> (k), 64, 65));
        ASSERT_EQ (handle->read (report, sizeof (report), 0), IoResult::done) << "report " << k;
        ASSERT_EQ (report[1], k);
    }
    EXPECT_EQ (handle->read (report, sizeof (report), 0), IoResult::timedOut);

    // So is a whole ring of them, in order, however little of it the backend's reading had taken.
    for (int k = 0; k < FakeHidraw::ringReports; ++k)
        device.send (padded (4, static_cast<std::uint8_t> (k), 64, 65));
    EXPECT_EQ (device.droppedReports(), 0);
    for (int k = 0; k < FakeHidraw::ringReports; ++k)
    {
        ASSERT_EQ (handle->read (report, sizeof (report), 0), IoResult::done) << "report " << k;
        ASSERT_EQ (report[1], k);
    }
    EXPECT_EQ (handle->read (report, sizeof (report), 0), IoResult::timedOut);
}

TEST_F (HidrawBackend, ADeviceRemovedMidReadFailsTheReadAndLaterCalls)
{
    FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = consoleDescriptor();
    auto& device = kernel.plug (0, spec);

    auto handle = open (device.path());
    ASSERT_NE (handle, nullptr) << lastOpenError();

    auto reading = std::async (std::launch::async, [&]
    {
        std::uint8_t report[65];
        return handle->read (report, sizeof (report), 60000);
    });

    // The read is under way (it would time out only after a minute) when the device goes.
    ASSERT_EQ (reading.wait_for (std::chrono::milliseconds (200)), std::future_status::timeout);
    device.unplug();
    EXPECT_EQ (reading.get(), IoResult::failed);

    std::uint8_t report[65] = { 5 };
    EXPECT_EQ (handle->read (report, sizeof (report), 0), IoResult::failed);
    EXPECT_EQ (handle->write (report, sizeof (report), 1000), IoResult::failed);
    EXPECT_EQ (find (device.path()), std::nullopt);
}

TEST_F (HidrawBackend, APermissionRefusalIsToldAndGoesOnceTheNodeMayBeOpened)
{
    FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = consoleDescriptor();
    auto& device = kernel.plug (3, spec);

    device.refuseOpen (true);
    EXPECT_EQ (open (device.path()), nullptr);
    EXPECT_TRUE (lastOpenWasRefused());
    EXPECT_NE (lastOpenError().find ("Permission denied opening /dev/hidraw3 (vid_2f3a&pid_0011)"), std::string::npos)
        << lastOpenError();
    EXPECT_NE (lastOpenError().find ("udev rule"), std::string::npos) << lastOpenError();

    // A udev rule applied meanwhile: the same device opens, without being plugged in again.
    device.refuseOpen (false);
    auto handle = open (device.path());
    ASSERT_NE (handle, nullptr) << lastOpenError();
    EXPECT_FALSE (lastOpenWasRefused());
    EXPECT_EQ (device.openFiles(), 1);

    // A device that is gone is not a refusal.
    device.unplug();
    EXPECT_EQ (open (device.path()), nullptr);
    EXPECT_FALSE (lastOpenWasRefused());
}

// Whatever else sits in the class folder is passed over: only hidrawN names a node.
TEST_F (HidrawBackend, OnlyClassEntriesNamedHidrawNAreDevices)
{
    FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = consoleDescriptor();
    const auto& console = kernel.plug (2, spec);

    const auto classFolder = std::filesystem::path (kernel.sysfsRoot()) / "class" / "hidraw";
    const auto hidDevice = std::filesystem::read_symlink (classFolder / "hidraw2" / "device");
    for (const char* name : { "x", "hid", "hidraw", "hidrawX", "hidraw2a" })
    {
        std::filesystem::create_directories (classFolder / name);
        std::filesystem::create_directory_symlink (hidDevice, classFolder / name / "device");
    }

    std::vector<std::string> paths;
    bool allRead = true;
    for (const auto& info : detail::enumerateHidraw ({}, allRead))
        paths.push_back (info.path);
    EXPECT_EQ (paths, std::vector<std::string> { console.path() });
}

// An entry whose report descriptor opens but cannot be read (its device leaving while it is
// listed) is passed over, without ending the enumeration or the open of the device beside it, and
// is looked at again by the very next enumeration, not kept out of it for a while.
TEST_F (HidrawBackend, AnEntryThatCannotBeReadIsPassedOverAndLookedAtAgain)
{
    FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = consoleDescriptor();
    const auto& console = kernel.plug (0, spec);
    auto& leaving = kernel.plug (1, spec);
    leaving.makeDescriptorUnreadable (true);

    const auto hidrawPaths = []
    {
        std::vector<std::string> paths;
        for (const auto& info : enumerateInterfaces (matchText (0x2F3A, 0x0011)))
            if (detail::isHidrawPath (info.path))
                paths.push_back (info.path);
        return paths;
    };

    EXPECT_EQ (hidrawPaths(), std::vector<std::string> { console.path() });
    auto handle = open (console.path());
    ASSERT_NE (handle, nullptr) << lastOpenError();
    EXPECT_EQ (handle->info().outputReportLength, 2049);
    EXPECT_EQ (open (leaving.path()), nullptr);

    leaving.makeDescriptorUnreadable (false);
    EXPECT_EQ (hidrawPaths(), (std::vector<std::string> { console.path(), leaving.path() }));
    EXPECT_NE (open (leaving.path()), nullptr) << lastOpenError();
}

// The release number and strings come from the USB device above the interface, looked for only
// inside sysfs: not in a folder beside it whose name merely begins the same, and nowhere when the
// sysfs root itself cannot be resolved (the climb would otherwise go on at / for ever).
TEST_F (HidrawBackend, TheUsbDeviceIsLookedForOnlyInsideSysfs)
{
    namespace fs = std::filesystem;
    FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = consoleDescriptor();
    const auto& console = kernel.plug (0, spec);
    const fs::path root = kernel.sysfsRoot();
    const auto classEntry = root / "class" / "hidraw" / "hidraw0";

    // The device tree moved to a sibling of the root whose name begins with the root's.
    const fs::path sibling = kernel.sysfsRoot() + "X";
    fs::create_directories (sibling);
    const auto hidDevice = fs::read_symlink (classEntry / "device");
    fs::rename (root / "devices", sibling / "devices");
    fs::remove (classEntry / "device");
    fs::create_directory_symlink (sibling / fs::relative (hidDevice, root), classEntry / "device");

    auto info = find (console.path());
    ASSERT_TRUE (info);
    EXPECT_EQ (info->versionNumber, 0) << "read from outside sysfs";

    // A root that cannot be resolved (empty: sysfs is the working folder) while the device can,
    // and no USB device above the interface to end the climb.
    fs::rename (sibling / "devices", root / "devices");
    fs::remove (classEntry / "device");
    fs::create_directory_symlink (hidDevice, classEntry / "device");
    fs::remove (root / "devices" / "usb1" / "1-0" / "bcdDevice");
    auto system = detail::hidrawSystem();
    system.sysfsRoot = "";
    detail::useHidrawSystem (system);
    const auto workingFolder = fs::current_path();
    fs::current_path (root);

    auto result = std::make_shared<std::promise<std::optional<InterfaceInfo>>>();
    auto found = result->get_future();
    std::thread ([result, path = console.path()] { result->set_value (find (path)); }).detach();
    const bool ended = found.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    fs::current_path (workingFolder);
    fs::remove_all (sibling);

    ASSERT_TRUE (ended) << "the climb to the USB device did not end";
    info = found.get();
    ASSERT_TRUE (info);
    EXPECT_EQ (info->versionNumber, 0);
}

TEST_F (HidrawBackend, IndexedStringsAreAskedOfTheUsbDevice)
{
    FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = vendorDescriptor ({ { 'i', 0, 64 }, { 'o', 0, 64 } });
    spec.usbStrings[82] = "EAI transmitter";
    auto& radio = kernel.plug (0, spec);

    FakeHidraw::DeviceSpec bluetooth = spec;
    bluetooth.bus = 0x0005;
    const auto& wireless = kernel.plug (1, bluetooth);

    auto handle = open (radio.path());
    ASSERT_NE (handle, nullptr) << lastOpenError();
    EXPECT_EQ (handle->indexedString (82), "EAI transmitter");

    // A string the device does not have fails quietly, as on Windows.
    testing::internal::CaptureStderr();
    EXPECT_EQ (handle->indexedString (83), std::nullopt);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    // A device that cannot be asked is named, so that whoever runs the program learns why.
    radio.refuseUsbNode (true);
    testing::internal::CaptureStderr();
    EXPECT_EQ (handle->indexedString (82), std::nullopt);
    const auto refused = testing::internal::GetCapturedStderr();
    EXPECT_NE (refused.find (radio.path()), std::string::npos) << refused;
    EXPECT_NE (refused.find ("/dev/bus/usb/001/004"), std::string::npos) << refused;

    auto remote = open (wireless.path());
    ASSERT_NE (remote, nullptr) << lastOpenError();
    testing::internal::CaptureStderr();
    EXPECT_EQ (remote->indexedString (82), std::nullopt);
    const auto notUsb = testing::internal::GetCapturedStderr();
    EXPECT_NE (notUsb.find (wireless.path()), std::string::npos) << notUsb;
    EXPECT_NE (notUsb.find ("not a USB device"), std::string::npos) << notUsb;
}
