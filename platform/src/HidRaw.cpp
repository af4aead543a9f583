// Real devices through hidraw: ids and names from sysfs, capabilities from the report descriptor,
// I/O on /dev/hidrawN. A path is "/dev/hidrawN#vid_xxxx&pid_xxxx" so that it names its ids as the
// programs expect.

#include "HidBackends.h"
#include "HidrawConnection.h"
#include "HidrawSystem.h"
#include "ReportDescriptor.h"
#include "UsbStringReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace platform::hid::detail
{
namespace fs = std::filesystem;

namespace
{
const char* const rawPrefix = "/dev/hidraw";
constexpr unsigned usbBus = 0x0003;   // BUS_USB in the uevent's HID_ID

// A small sysfs file whole, in one read; sysfs hands out at most a page per attribute (a report
// descriptor is at most 4096 bytes too). Read with read(2), never through a stream: a node removed
// while it is listed opens and then fails to read, and a stream raises on that.
std::optional<std::string> readSmallFile (const fs::path& file)
{
    const int fd = ::open (file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    std::string text (4096, '\0');
    const auto got = ::read (fd, text.data(), text.size());
    ::close (fd);
    if (got < 0)
        return std::nullopt;

    text.resize (static_cast<std::size_t> (got));
    return text;
}

std::optional<std::string> readLine (const fs::path& file)
{
    auto text = readSmallFile (file);
    if (! text || text->empty())
        return std::nullopt;

    text->resize (std::min (text->find ('\n'), text->size()));
    return text;
}

// Whether folder lies below root, by whole components: /sysX is not below /sys.
bool isBelow (const fs::path& folder, const fs::path& root)
{
    const auto [inRoot, inFolder] = std::mismatch (root.begin(), root.end(), folder.begin(), folder.end());
    return inRoot == root.end() && inFolder != folder.end();
}

// The USB device above the HID interface holds the release number and the strings; the climb
// stays inside the sysfs tree, and without a tree to stay in there is none. Each step drops a
// component, so the root ends it at the latest.
fs::path usbDeviceFolder (const fs::path& hidDevice, const fs::path& sysfsRoot)
{
    std::error_code error;
    const auto root = fs::canonical (sysfsRoot, error);
    if (error)
        return {};

    for (auto folder = fs::canonical (hidDevice, error); ! error && isBelow (folder, root); folder = folder.parent_path())
        if (fs::exists (folder / "bcdDevice", error))
            return folder;

    return {};
}

struct RawInterface
{
    InterfaceInfo info;
    std::string node;   // /dev/hidrawN
    ReportDescriptor descriptor;
    fs::path usbFolder;   // empty unless the device is on USB
    std::string hidName, hidSerial;
};

struct UeventIds
{
    unsigned bus = 0;
    std::uint16_t vendorId = 0, productId = 0;
    std::string hidName, hidSerial;
};

std::optional<UeventIds> readUevent (const fs::path& classEntry)
{
    const auto text = readSmallFile (classEntry / "device" / "uevent");
    if (! text)
        return std::nullopt;

    UeventIds ids;
    bool haveId = false;
    std::istringstream lines (*text);
    std::string line;
    while (std::getline (lines, line))
    {
        unsigned bus = 0, vendor = 0, product = 0;
        if (line.rfind ("HID_ID=", 0) == 0)
        {
            haveId = std::sscanf (line.c_str() + 7, "%x:%x:%x", &bus, &vendor, &product) == 3;
            ids.bus = bus;
            ids.vendorId = static_cast<std::uint16_t> (vendor);
            ids.productId = static_cast<std::uint16_t> (product);
        }
        else if (line.rfind ("HID_NAME=", 0) == 0)
            ids.hidName = line.substr (9);
        else if (line.rfind ("HID_UNIQ=", 0) == 0)
            ids.hidSerial = line.substr (9);
    }
    if (! haveId)
        return std::nullopt;
    return ids;
}

// The node of a class entry named hidrawN; nothing for an entry of any other name.
std::optional<std::string> nodeOf (const fs::path& classEntry)
{
    const std::string classPrefix = "hidraw";
    const auto name = classEntry.filename().string();
    if (name.size() <= classPrefix.size() || name.compare (0, classPrefix.size(), classPrefix) != 0
        || ! std::all_of (name.begin() + static_cast<std::ptrdiff_t> (classPrefix.size()), name.end(),
                          [] (unsigned char c) { return std::isdigit (c) != 0; }))
        return std::nullopt;

    return rawPrefix + name.substr (classPrefix.size());
}

std::string pathOf (const std::string& node, const UeventIds& ids)
{
    return node + "#" + matchText (ids.vendorId, ids.productId);
}

// Nothing when the report descriptor cannot be read: without it the interface's reports are
// unknown.
std::optional<RawInterface> describe (const fs::path& classEntry, std::string node, UeventIds ids, const fs::path& sysfsRoot)
{
    const auto device = classEntry / "device";
    const auto bytes = readSmallFile (device / "report_descriptor");
    if (! bytes)
        return std::nullopt;

    RawInterface raw;
    raw.hidName = std::move (ids.hidName);
    raw.hidSerial = std::move (ids.hidSerial);
    raw.descriptor = ReportDescriptor::parse (reinterpret_cast<const std::uint8_t*> (bytes->data()), bytes->size());
    const auto& summary = raw.descriptor;

    raw.node = std::move (node);

    // Above a Bluetooth or I2C device there may be a USB device of its own (a radio dongle, a hub),
    // whose strings and release number are not this device's.
    if (ids.bus == usbBus)
        raw.usbFolder = usbDeviceFolder (device, sysfsRoot);

    auto& info = raw.info;
    info.vendorId = ids.vendorId;
    info.productId = ids.productId;
    info.path = pathOf (raw.node, ids);
    if (! raw.usbFolder.empty())
        if (auto bcd = readLine (raw.usbFolder / "bcdDevice"))
            info.versionNumber = static_cast<std::uint16_t> (std::strtoul (bcd->c_str(), nullptr, 16));
    info.usagePage = summary.usagePage;
    info.usage = summary.usage;
    info.inputReportLength = summary.inputReportLength;
    info.outputReportLength = summary.outputReportLength;
    info.featureReportLength = summary.featureReportLength;
    info.inputReportId = summary.inputReportId;
    info.outputReportId = summary.outputReportId;
    return raw;
}

// The interfaces whose paths match (see pathMatches). The path needs only the ids of the uevent
// file, so the costly rest (report descriptor, USB folder) is read for the matching ones alone.
// A matching entry that cannot be read (its device leaving while it is listed) is passed over,
// and allRead becomes false so that the next enumeration looks at it again.
std::vector<RawInterface> describeAll (const std::string& matchText, bool& allRead)
{
    std::vector<RawInterface> all;
    const fs::path sysfsRoot = hidrawSystem().sysfsRoot;
    const auto classFolder = sysfsRoot / "class" / "hidraw";
    DIR* dir = ::opendir (classFolder.c_str());
    if (dir == nullptr)
        return all;

    while (const auto* entry = ::readdir (dir))
    {
        const auto classEntry = classFolder / entry->d_name;
        const auto node = nodeOf (classEntry);
        if (! node)
            continue;

        if (auto ids = readUevent (classEntry); ids && pathMatches (pathOf (*node, *ids), matchText))
        {
            if (auto raw = describe (classEntry, *node, std::move (*ids), sysfsRoot))
                all.push_back (std::move (*raw));
            else
                allRead = false;
        }
    }
    ::closedir (dir);

    std::sort (all.begin(), all.end(), [] (const auto& a, const auto& b) { return a.info.path < b.info.path; });
    return all;
}

class RawHandle final : public Handle
{
public:
    RawHandle (std::shared_ptr<HidrawConnection> c, std::shared_ptr<const RawInterface> r)
        : connection (std::move (c)), raw (std::move (r)) {}

    // A duplicate shares the open node and its queue: a report read through one is gone for the other.
    std::unique_ptr<Handle> duplicate() const override { return std::make_unique<RawHandle> (connection, raw); }

    IoResult write (const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        return connection->write (data, length, timeoutMs);
    }

    IoResult read (std::uint8_t* buffer, std::size_t length, int timeoutMs, std::size_t* bytesRead) override
    {
        return connection->read (buffer, length, timeoutMs, bytesRead);
    }

    const InterfaceInfo& info() const override { return raw->info; }

    std::optional<std::string> manufacturerString() const override { return usbString ("manufacturer"); }

    std::optional<std::string> productString() const override
    {
        if (auto s = usbString ("product"))
            return s;
        return raw->hidName.empty() ? std::nullopt : std::optional<std::string> (raw->hidName);
    }

    std::optional<std::string> serialNumberString() const override
    {
        if (auto s = usbString ("serial"))
            return s;
        return raw->hidSerial.empty() ? std::nullopt : std::optional<std::string> (raw->hidSerial);
    }

    // sysfs lists only the three named strings; the others are asked of the USB device itself.
    std::optional<std::string> indexedString (int index) const override
    {
        std::string failure = "it is not a USB device";
        if (! raw->usbFolder.empty())
        {
            const auto bus = readLine (raw->usbFolder / "busnum");
            const auto address = readLine (raw->usbFolder / "devnum");
            char node[64] = "";
            if (bus && address)
                std::snprintf (node, sizeof (node), "/dev/bus/usb/%03lu/%03lu", std::strtoul (bus->c_str(), nullptr, 10),
                               std::strtoul (address->c_str(), nullptr, 10));

            auto result = UsbStringReader::read (node, index);
            if (result.failure.empty())
                return result.text;
            failure = result.failure;
        }

        // Without the string the programs cannot tell what the device is; whoever runs them should.
        std::fprintf (stderr, "Cannot identify the device %s: its string %d cannot be read (%s).\n",
                      raw->info.path.c_str(), index, failure.c_str());
        return std::nullopt;
    }

private:
    std::optional<std::string> usbString (const char* name) const
    {
        if (raw->usbFolder.empty())
            return std::nullopt;
        return readLine (raw->usbFolder / name);
    }

    std::shared_ptr<HidrawConnection> connection;
    std::shared_ptr<const RawInterface> raw;
};
} // namespace

std::vector<InterfaceInfo> enumerateHidraw (const std::string& matchText, bool& allRead)
{
    std::vector<InterfaceInfo> infos;
    for (auto& raw : describeAll (matchText, allRead))
        infos.push_back (std::move (raw.info));
    return infos;
}

bool isHidrawPath (const std::string& path)
{
    return path.rfind (rawPrefix, 0) == 0;
}

std::unique_ptr<Handle> openHidraw (const std::string& path)
{
    const auto system = hidrawSystem();
    bool allRead = true;
    for (auto& raw : describeAll ({}, allRead))
    {
        if (raw.info.path != path)
            continue;

        const int fd = system.openNode (raw.node, O_RDWR | O_NONBLOCK);
        const int error = errno;
        if (fd >= 0)
        {
            auto connection = std::make_shared<HidrawConnection> (fd, raw.descriptor.outputLengths, raw.descriptor.inputNumbered);
            return std::make_unique<RawHandle> (std::move (connection), std::make_shared<const RawInterface> (std::move (raw)));
        }

        if (error == EACCES || error == EPERM)
            setLastOpenError ("Permission denied opening " + raw.node + " (" + matchText (raw.info.vendorId, raw.info.productId)
                                  + "). Install the udev rule resources/linux/70-vant-hid.rules into /etc/udev/rules.d/, "
                                    "run 'udevadm control --reload' and plug the device in again.",
                              true);
        else
            setLastOpenError ("Cannot open " + raw.node + ": " + std::strerror (error));
        return nullptr;
    }

    setLastOpenError ("The device " + path + " is not present.");
    return nullptr;
}
} // namespace platform::hid::detail
