#pragma once

// A stand-in for the kernel's hidraw interface, put in place of the running system for the life of
// the object: a sysfs tree in a temporary folder, and for every open of a device node one end of a
// socket pair whose other end keeps hidraw's rules. An input report reaches each open file with its
// id first when inputs are numbered and without it when not; each open file holds 63 unread
// reports and drops newer ones; what the host writes arrives as it was written. USB string
// descriptors are answered through the control-transfer seam.

#include "HidrawSystem.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
class FakeHidraw
{
public:
    /** The kernel's ring holds 64 slots, one of which stays empty. */
    static constexpr int ringReports = 63;

    struct DeviceSpec
    {
        unsigned bus = 0x0003;
        std::uint16_t vendorId = 0x2F3A;
        std::uint16_t productId = 0x0011;
        std::uint16_t release = 0x0102;
        std::vector<std::uint8_t> reportDescriptor;
        std::string hidName = "Vant Halvex Pro";
        std::string manufacturer = "Vant";
        std::string product = "Halvex Pro";
        std::string serial = "HX-1";
        std::map<int, std::string> usbStrings;   // indexed string descriptors (ASCII)
    };

    class Device
    {
    public:
        /** The interface path enumeration gives. */
        std::string path() const;

        /** One report as the device sends it on its interrupt endpoint (its id first only when
            inputs are numbered), to every open file that has room. */
        void send (const std::vector<std::uint8_t>& report);

        /** count reports of reportBytes, one every interval on a thread of the device's own,
            whether or not anybody reads; report k carries k in its bytes 1 and 2 (little-endian).
            With waitForRoom, a report that finds a ring full waits (10 s at most) until the host
            has read from it, instead of being dropped. */
        void streamAtFixedRate (int count, std::uint8_t reportId, std::size_t reportBytes,
                                std::chrono::microseconds interval, bool waitForRoom = false);
        void waitForStream();

        /** Reports an open file could not take (its ring was full). */
        int droppedReports() const { return dropped; }

        /** What the host wrote so far, oldest first, taken from every open file. */
        std::vector<std::vector<std::uint8_t>> takeWrites();

        /** Files the host holds open, counting those of a device that was unplugged since: as in
            the kernel, a removed device's node stays taken until the host closes them. */
        int openFiles() const;

        /** The node refuses to open for permission, as before a udev rule applies. */
        void refuseOpen (bool refuse) { refused = refuse; }
        void refuseUsbNode (bool refuse) { usbRefused = refuse; }

        /** The report descriptor opens but every read of it fails (as for a node removed while it
            is listed), or reads as it was plugged in again. */
        void makeDescriptorUnreadable (bool unreadable);

        /** Removes the device from sysfs; every open file reads as ended from then on, and stays
            open until the host closes it. */
        void unplug();

        ~Device();

    private:
        friend class FakeHidraw;

        struct OpenFile
        {
            int fd = -1;
            std::vector<int> unreadSizes;   // kernel memory of each report sent, oldest first
        };

        int unreadIn (OpenFile& file);
        bool everyRingHasRoom();

        int number = 0;
        DeviceSpec spec;
        std::string classEntry, usbFolder;
        mutable std::mutex lock;
        std::vector<OpenFile> files;
        std::vector<int> filesOfUnpluggedDevice;
        std::vector<std::vector<std::uint8_t>> pendingWrites;
        std::atomic<int> dropped { 0 };
        std::atomic<bool> refused { false }, usbRefused { false };
        std::thread stream;
    };

    FakeHidraw();
    ~FakeHidraw();

    FakeHidraw (const FakeHidraw&) = delete;
    FakeHidraw& operator= (const FakeHidraw&) = delete;

    /** Plugs a device in as /dev/hidrawN. */
    Device& plug (int number, DeviceSpec spec);

    /** The folder that stands for /sys: class/hidraw/hidrawN link to devices/usb1/... */
    const std::string& sysfsRoot() const { return root; }

private:
    int openNode (const std::string& node, int flags);
    int controlTransfer (int fd, const platform::hid::detail::UsbControlRequest& request, std::uint8_t* data);

    std::string root;
    std::mutex lock;
    std::vector<std::unique_ptr<Device>> devices;
    std::map<int, Device*> usbNodes;   // open usbfs descriptors
};

/** A vendor-defined report descriptor: one collection of 8-bit fields, each report given by its
    kind ('i' input, 'o' output), its id (0: not numbered) and its length without the id. */
struct ReportSpec
{
    char kind;
    int id;
    int bytes;
};
std::vector<std::uint8_t> vendorDescriptor (const std::vector<ReportSpec>& reports);
} // namespace testsupport
