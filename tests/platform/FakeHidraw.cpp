/*
 * Fakes the Linux hidraw layer for tests: it builds a sysfs tree in a temporary folder, with a USB
 * device folder, a HID device folder and a class entry for each plugged device, and installs hooks
 * so the platform hid code opens nodes and makes control transfers through this object. Each
 * opened hidraw node is one end of a Unix seqpacket socket pair. The device keeps the other end,
 * sends reports into it, reads back what the host wrote, and peeks at it to tell whether the host
 * closed it. A kernel ring of ringReports per open file is emulated by counting the reports still
 * queued in the socket. Unplugging removes the folders and shuts the device's write side, but
 * keeps the sockets open until the device is destroyed.
 */
#include "FakeHidraw.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/sockios.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace testsupport
{
namespace fs = std::filesystem;

namespace
{
void writeFile (const fs::path& file, const std::string& text)
{
    std::ofstream (file, std::ios::binary) << text;
}

// Uppercase hex, zero-padded to digits: hex (1, 4) gives "0001". The 16-byte buffer holds at most
// 15 digits.
std::string hex (unsigned value, int digits)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%0*X", digits, value);
    return text;
}

// The kernel memory a message of this length takes in a socket's queue: what SIOCOUTQ counts for it.
int queuedSizeOf (std::size_t length)
{
    // Measured once per length by sending a zeroed message on a fresh socket pair and reading
    // SIOCOUTQ. The result is cached under a mutex because devices on different threads call this.
    static std::mutex lock;
    static std::map<std::size_t, int> sizes;
    const std::lock_guard<std::mutex> guard (lock);

    if (auto known = sizes.find (length); known != sizes.end())
        return known->second;

    int pair[2];
    int size = 0;
    if (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0)
    {
        const std::vector<std::uint8_t> message (length, 0);
        ::send (pair[0], message.data(), message.size(), MSG_DONTWAIT);
        ::ioctl (pair[0], SIOCOUTQ, &size);
        ::close (pair[0]);
        ::close (pair[1]);
    }
    // A failed socketpair leaves 0, which is cached like any other size.
    return sizes[length] = size;
}
} // namespace

// Each report adds a report ID item only when its id is nonzero, then its byte count, low byte
// first (64 gives 0x40, 0x00). Its last item is chosen by kind: 'i' gives one item byte and any
// other kind gives the other.
std::vector<std::uint8_t> vendorDescriptor (const std::vector<ReportSpec>& reports)
{
    std::vector<std::uint8_t> d { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08 };
    for (const auto& r : reports)
    {
        if (r.id != 0)
            d.insert (d.end(), { 0x85, static_cast<std::uint8_t> (r.id) });
        d.insert (d.end(), { 0x09, 0x02, 0x96, static_cast<std::uint8_t> (r.bytes & 0xFF), static_cast<std::uint8_t> (r.bytes >> 8),
                             static_cast<std::uint8_t> (r.kind == 'i' ? 0x81 : 0x91), 0x02 });
    }
    d.push_back (0xC0);
    return d;
}

//==============================================================================
std::string FakeHidraw::Device::path() const
{
    // Number 0 with vendor 0x2f3a and product 0x00ee gives "/dev/hidraw0#vid_2f3a&pid_00ee", with
    // the IDs in lowercase.
    char ids[32];
    std::snprintf (ids, sizeof (ids), "vid_%04x&pid_%04x", spec.vendorId, spec.productId);
    return "/dev/hidraw" + std::to_string (number) + "#" + ids;
}

// The caller must hold the device lock. Example: sizes {1280, 1280, 1280} with 2560 still queued.
// Walking from the newest, the sum reaches 1280 and then 2560, so 2 are unread and the oldest is
// erased. With nothing queued, every size is erased and 0 is returned.
int FakeHidraw::Device::unreadIn (OpenFile& file)
{
    // Reports leave the queue oldest first, so the unread ones are the newest whose sizes add up
    // to what the socket still holds.
    int queued = 0;
    ::ioctl (file.fd, SIOCOUTQ, &queued);
    long sum = 0;
    std::size_t unread = 0;
    for (auto it = file.unreadSizes.rbegin(); it != file.unreadSizes.rend() && sum < queued; ++it, ++unread)
        sum += *it;
    file.unreadSizes.erase (file.unreadSizes.begin(), file.unreadSizes.end() - static_cast<std::ptrdiff_t> (unread));
    return static_cast<int> (unread);
}

// A file whose ring is full, or whose nonblocking send is short or fails, misses this report and
// adds to dropped. MSG_NOSIGNAL keeps a closed host end from raising SIGPIPE.
void FakeHidraw::Device::send (const std::vector<std::uint8_t>& report)
{
    const std::lock_guard<std::mutex> guard (lock);
    for (auto& file : files)
    {
        if (unreadIn (file) >= ringReports
            || ::send (file.fd, report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t> (report.size()))
        {
            ++dropped;
            continue;
        }
        // The queued size is recorded, not the report length, so that unreadIn can match it
        // against SIOCOUTQ.
        file.unreadSizes.push_back (queuedSizeOf (report.size()));
    }
}

bool FakeHidraw::Device::everyRingHasRoom()
{
    const std::lock_guard<std::mutex> guard (lock);
    for (auto& file : files)
        if (unreadIn (file) >= ringReports)
            return false;
    return true;
}

// Report k goes out at start + k * interval and carries k in bytes 1 and 2, low byte first, so
// reportBytes must be at least 3. Calling this again before waitForStream would assign to a
// joinable std::thread, which ends in std::terminate.
void FakeHidraw::Device::streamAtFixedRate (int count, std::uint8_t reportId, std::size_t reportBytes,
                                            std::chrono::microseconds interval, bool waitForRoom)
{
    stream = std::thread ([this, count, reportId, reportBytes, interval, waitForRoom]
    {
        const auto start = std::chrono::steady_clock::now();
        bool waiting = waitForRoom;
        for (int k = 0; k < count; ++k)
        {
            // A fixed schedule means a report that waited does not push back the ones after it;
            // with 1 ms spacing, report 3 is due 3 ms after start.
            std::this_thread::sleep_until (start + k * interval);

            // A host that let a ring stay full that long will not read: the rest is sent as it comes.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (waiting && ! everyRingHasRoom())
            {
                // Once a wait runs past ten seconds, waiting stays false for all later reports.
                waiting = std::chrono::steady_clock::now() < giveUp;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            std::vector<std::uint8_t> report (reportBytes, 0);
            report[0] = reportId;
            report[1] = static_cast<std::uint8_t> (k & 0xFF);
            report[2] = static_cast<std::uint8_t> (k >> 8);
            send (report);
        }
    });
}

void FakeHidraw::Device::waitForStream()
{
    if (stream.joinable())
        stream.join();
}

// Drains every open file's socket without blocking. It returns everything gathered since the last
// call and leaves pendingWrites empty.
std::vector<std::vector<std::uint8_t>> FakeHidraw::Device::takeWrites()
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<std::uint8_t> buffer (65536);
    for (auto& file : files)
        for (ssize_t got; (got = ::recv (file.fd, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;)
            pendingWrites.emplace_back (buffer.begin(), buffer.begin() + got);
    return std::exchange (pendingWrites, {});
}

int FakeHidraw::Device::openFiles() const
{
    const std::lock_guard<std::mutex> guard (lock);
    int open = 0;
    for (const auto& file : files)
    {
        // A host that closed its end leaves this end readable with nothing to read.
        char byte;
        const auto got = ::recv (file.fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        // A result of -1 (nothing to read yet) counts as open. Only 0, the end of the file, counts
        // as closed.
        open += got != 0 ? 1 : 0;
    }

    // What the host wrote to a device that is gone is of no use: it is read away first, so that
    // only the end of the file (the host closed it) or nothing to read (it did not) is left.
    std::vector<std::uint8_t> buffer (65536);
    for (const int fd : filesOfUnpluggedDevice)
    {
        ssize_t got;
        do
            got = ::recv (fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        while (got > 0);
        open += got != 0 ? 1 : 0;
    }
    return open;
}

void FakeHidraw::Device::makeDescriptorUnreadable (bool unreadable)
{
    // A folder in its place opens for reading, and read(2) on it fails with EISDIR.
    const auto descriptor = fs::path (classEntry) / "device" / "report_descriptor";
    // remove_all clears either the file or a folder left by an earlier call. Passing false writes
    // the spec's descriptor back.
    fs::remove_all (descriptor);
    if (unreadable)
        fs::create_directory (descriptor);
    else
        writeFile (descriptor, std::string (spec.reportDescriptor.begin(), spec.reportDescriptor.end()));
}

// The stream is joined first so that it cannot send while files are cleared. SHUT_WR lets the host
// read the end of the file, and the ends are kept so that openFiles can still see whether the host
// closed.
void FakeHidraw::Device::unplug()
{
    waitForStream();
    const std::lock_guard<std::mutex> guard (lock);
    for (auto& file : files)
    {
        ::shutdown (file.fd, SHUT_WR);
        filesOfUnpluggedDevice.push_back (file.fd);
    }
    files.clear();

    // The error_code form keeps a second unplug, such as the one in the destructor, from throwing
    // on missing folders.
    std::error_code ignored;
    fs::remove_all (classEntry, ignored);
    fs::remove_all (usbFolder, ignored);
}

// unplug runs again here, so the ends of both explicitly and implicitly unplugged devices are
// closed.
FakeHidraw::Device::~Device()
{
    unplug();
    for (const int fd : filesOfUnpluggedDevice)
        ::close (fd);
}

//==============================================================================
FakeHidraw::FakeHidraw()
{
    // mkdtemp replaces the Xs in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/fake-sysfs-XXXXXX";
    root = ::mkdtemp (pattern);
    fs::create_directories (fs::path (root) / "class" / "hidraw");

    platform::hid::detail::HidrawSystem system;
    system.sysfsRoot = root;
    // The hooks capture this, so the destructor removes them before the devices and folders go.
    system.openNode = [this] (const std::string& node, int flags) { return openNode (node, flags); };
    system.controlTransfer = [this] (int fd, const platform::hid::detail::UsbControlRequest& request, std::uint8_t* data)
    {
        return controlTransfer (fd, request, data);
    };
    platform::hid::detail::useHidrawSystem (std::move (system));
}

FakeHidraw::~FakeHidraw()
{
    platform::hid::detail::useHidrawSystem (std::nullopt);
    devices.clear();
    std::error_code ignored;
    fs::remove_all (root, ignored);
}

// Number 0 on bus 0x0003 gives devices/usb1/1-0/1-0:1.0/0003:VVVV:PPPP.0001 and devnum 4. Any
// other bus inserts the bluetooth/hci0/hci0:256 folders.
FakeHidraw::Device& FakeHidraw::plug (int number, DeviceSpec spec)
{
    auto device = std::make_unique<Device>();
    device->number = number;

    // A USB device, its interface, and the HID device on it (behind a Bluetooth host when the bus
    // says so); the class entry points at the HID device.
    const auto usb = fs::path (root) / "devices" / "usb1" / ("1-" + std::to_string (number));
    fs::create_directories (usb);
    writeFile (usb / "bcdDevice", hex (spec.release, 4) + "\n");
    writeFile (usb / "manufacturer", spec.manufacturer + "\n");
    writeFile (usb / "product", spec.product + "\n");
    writeFile (usb / "serial", spec.serial + "\n");
    writeFile (usb / "busnum", "1\n");
    // devnum is number + 4, which must match the /dev/bus/usb/001 name that openNode compares
    // against.
    writeFile (usb / "devnum", std::to_string (number + 4) + "\n");

    auto hid = usb / ("1-" + std::to_string (number) + ":1.0");
    if (spec.bus != 0x0003)
        hid = hid / "bluetooth" / "hci0" / "hci0:256";
    hid /= hex (spec.bus, 4) + ":" + hex (spec.vendorId, 4) + ":" + hex (spec.productId, 4) + "." + hex ((unsigned) number + 1, 4);
    fs::create_directories (hid);
    writeFile (hid / "uevent", "DRIVER=hid-generic\nHID_ID=" + hex (spec.bus, 4) + ":" + hex (spec.vendorId, 8) + ":"
                                   + hex (spec.productId, 8) + "\nHID_NAME=" + spec.hidName + "\nHID_UNIQ=" + spec.serial + "\n");
    writeFile (hid / "report_descriptor", std::string (spec.reportDescriptor.begin(), spec.reportDescriptor.end()));

    const auto entry = fs::path (root) / "class" / "hidraw" / ("hidraw" + std::to_string (number));
    fs::create_directories (entry);
    fs::create_directory_symlink (hid, entry / "device");

    device->classEntry = entry;
    device->usbFolder = usb;
    device->spec = std::move (spec);

    const std::lock_guard<std::mutex> guard (lock);
    devices.push_back (std::move (device));
    return *devices.back();
}

// Only devices whose class entry still exists are matched. The host end blocks unless O_NONBLOCK
// is asked for, and the device end never blocks.
int FakeHidraw::openNode (const std::string& node, int flags)
{
    const std::lock_guard<std::mutex> guard (lock);
    for (auto& device : devices)
    {
        const bool present = fs::exists (device->classEntry);
        if (present && node == "/dev/hidraw" + std::to_string (device->number))
        {
            if (device->refused)
                return errno = EACCES, -1;

            int pair[2];
            if (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
                return -1;
            if ((flags & O_NONBLOCK) != 0)
                ::fcntl (pair[0], F_SETFL, O_NONBLOCK);
            ::fcntl (pair[1], F_SETFL, O_NONBLOCK);

            // Room in the socket for more than the ring holds, so that the ring is what drops.
            const int room = 1 << 22;
            ::setsockopt (pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof (room));

            const std::lock_guard<std::mutex> deviceGuard (device->lock);
            device->files.push_back ({ pair[1], {} });
            return pair[0];
        }

        char usbNode[32];
        std::snprintf (usbNode, sizeof (usbNode), "/dev/bus/usb/001/%03d", device->number + 4);
        if (present && node == usbNode)
        {
            if (device->usbRefused)
                return errno = EACCES, -1;
            // An eventfd only serves as a unique descriptor that controlTransfer maps back to the
            // device.
            const int fd = ::eventfd (0, EFD_CLOEXEC);
            usbNodes[fd] = device.get();
            return fd;
        }
    }
    return errno = ENOENT, -1;
}

int FakeHidraw::controlTransfer (int fd, const platform::hid::detail::UsbControlRequest& request, std::uint8_t* data)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = usbNodes.find (fd);
    if (found == usbNodes.end())
        return errno = EBADF, -1;

    // Only GET_DESCRIPTOR of a string; string 0 lists US English alone.
    const auto& strings = found->second->spec.usbStrings;
    const int index = request.value & 0xFF;
    std::vector<std::uint8_t> descriptor;
    // Only a device-to-host standard GET_DESCRIPTOR for a string descriptor is answered. Anything
    // else fails with EPIPE, like a stalled endpoint.
    if (request.requestType != 0x80 || request.request != 6 || (request.value >> 8) != 3)
        return errno = EPIPE, -1;
    if (index == 0)
        descriptor = { 4, 3, 0x09, 0x04 };
    else if (auto s = strings.find (index); s != strings.end() && request.index == 0x0409)
    {
        // Characters are widened to UTF-16LE: "ab" gives {6, 3, 'a', 0, 'b', 0}.
        descriptor = { static_cast<std::uint8_t> (2 + 2 * s->second.size()), 3 };
        for (const char c : s->second)
            descriptor.insert (descriptor.end(), { static_cast<std::uint8_t> (c), 0 });
    }
    else
        return errno = EPIPE, -1;

    // The answer is cut to the requested length, so a 2-byte request gets only the length and type
    // bytes.
    const auto n = std::min<std::size_t> (descriptor.size(), request.length);
    std::copy (descriptor.begin(), descriptor.begin() + static_cast<std::ptrdiff_t> (n), data);
    return static_cast<int> (n);
}
} // namespace testsupport
