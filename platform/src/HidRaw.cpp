// Real devices through hidraw: ids and names from sysfs, capabilities from the report descriptor,
// I/O on /dev/hidrawN. A path is "/dev/hidrawN#vid_xxxx&pid_xxxx" so that it names its ids as the
// programs expect.

#include "HidBackends.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace platform::hid::detail
{
namespace fs = std::filesystem;

namespace
{
const char* const rawPrefix = "/dev/hidraw";

std::optional<std::string> readLine (const fs::path& file)
{
    std::ifstream in (file);
    std::string line;
    if (! in || ! std::getline (in, line))
        return std::nullopt;
    return line;
}

// The USB device above the HID interface holds the release number and the strings.
fs::path usbDeviceFolder (const fs::path& hidDevice)
{
    std::error_code error;
    auto folder = fs::canonical (hidDevice, error);
    while (! error && ! folder.empty() && folder != folder.root_path())
    {
        if (fs::exists (folder / "bcdDevice", error))
            return folder;
        folder = folder.parent_path();
    }
    return {};
}

struct RawInterface
{
    InterfaceInfo info;
    std::string node;   // /dev/hidrawN
    bool numbered = false;
    fs::path usbFolder;
    std::string hidName, hidSerial;
};

// A small sysfs file whole, in one read; sysfs hands out at most a page per attribute.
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

struct UeventIds
{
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

std::string nodeOf (const fs::path& classEntry)
{
    return rawPrefix + classEntry.filename().string().substr (6);
}

std::string pathOf (const std::string& node, const UeventIds& ids)
{
    return node + "#" + matchText (ids.vendorId, ids.productId);
}

RawInterface describe (const fs::path& classEntry, UeventIds ids)
{
    const auto device = classEntry / "device";
    RawInterface raw;
    raw.hidName = std::move (ids.hidName);
    raw.hidSerial = std::move (ids.hidSerial);

    std::ifstream descriptorFile (device / "report_descriptor", std::ios::binary);
    std::vector<std::uint8_t> descriptor ((std::istreambuf_iterator<char> (descriptorFile)), std::istreambuf_iterator<char>());
    const auto summary = parseReportDescriptor (descriptor.data(), descriptor.size());

    raw.node = nodeOf (classEntry);
    raw.numbered = summary.inputReportId != 0 || summary.outputReportId != 0;
    raw.usbFolder = usbDeviceFolder (device);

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
std::vector<RawInterface> describeAll (const std::string& matchText)
{
    std::vector<RawInterface> all;
    DIR* dir = ::opendir ("/sys/class/hidraw");
    if (dir == nullptr)
        return all;

    while (const auto* entry = ::readdir (dir))
    {
        if (entry->d_name[0] == '.')
            continue;

        const auto classEntry = fs::path ("/sys/class/hidraw") / entry->d_name;
        if (auto ids = readUevent (classEntry); ids && pathMatches (pathOf (nodeOf (classEntry), *ids), matchText))
            all.push_back (describe (classEntry, std::move (*ids)));
    }
    ::closedir (dir);

    std::sort (all.begin(), all.end(), [] (const auto& a, const auto& b) { return a.info.path < b.info.path; });
    return all;
}

class RawHandle final : public Handle
{
public:
    RawHandle (int fdToOwn, RawInterface r) : fd (fdToOwn), raw (std::move (r)) {}
    ~RawHandle() override { ::close (fd); }

    std::unique_ptr<Handle> duplicate() const override
    {
        const int copy = duplicateFd (fd);
        if (copy < 0)
            return nullptr;
        return std::make_unique<RawHandle> (copy, raw);
    }

    IoResult write (const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        if (length == 0)
            return IoResult::failed;

        if (const auto ready = waitForFd (fd, POLLOUT, timeoutMs); ready != IoResult::done)
            return ready;

        // hidraw takes the report id first, 0 for an interface without numbered reports, as Windows does.
        const auto written = ::write (fd, data, length);
        if (written == static_cast<ssize_t> (length))
            return IoResult::done;
        return (written < 0 && errno == EAGAIN) ? IoResult::timedOut : IoResult::failed;
    }

    IoResult read (std::uint8_t* buffer, std::size_t length, int timeoutMs, std::size_t* bytesRead) override
    {
        if (length == 0)
            return IoResult::failed;

        if (const auto ready = waitForFd (fd, POLLIN, timeoutMs); ready != IoResult::done)
            return ready;

        // Unnumbered reports come without an id byte; give them the 0 that Windows puts first.
        const std::size_t offset = raw.numbered ? 0 : 1;
        if (offset == 1)
            buffer[0] = 0;

        const auto got = ::read (fd, buffer + offset, length - offset);
        if (got < 0)
            return errno == EAGAIN ? IoResult::timedOut : IoResult::failed;
        if (got == 0)
            return IoResult::failed;

        if (bytesRead != nullptr)
            *bytesRead = static_cast<std::size_t> (got) + offset;
        return IoResult::done;
    }

    const InterfaceInfo& info() const override { return raw.info; }

    std::optional<std::string> manufacturerString() const override { return usbString ("manufacturer"); }

    std::optional<std::string> productString() const override
    {
        if (auto s = usbString ("product"))
            return s;
        return raw.hidName.empty() ? std::nullopt : std::optional<std::string> (raw.hidName);
    }

    std::optional<std::string> serialNumberString() const override
    {
        if (auto s = usbString ("serial"))
            return s;
        return raw.hidSerial.empty() ? std::nullopt : std::optional<std::string> (raw.hidSerial);
    }

    // hidraw offers no way to ask for an indexed string descriptor.
    std::optional<std::string> indexedString (int) const override { return std::nullopt; }

private:
    std::optional<std::string> usbString (const char* name) const
    {
        if (raw.usbFolder.empty())
            return std::nullopt;
        return readLine (raw.usbFolder / name);
    }

    int fd;
    RawInterface raw;
};
} // namespace

std::vector<InterfaceInfo> enumerateHidraw (const std::string& matchText)
{
    std::vector<InterfaceInfo> infos;
    for (auto& raw : describeAll (matchText))
        infos.push_back (std::move (raw.info));
    return infos;
}

bool isHidrawPath (const std::string& path)
{
    return path.rfind (rawPrefix, 0) == 0;
}

std::unique_ptr<Handle> openHidraw (const std::string& path)
{
    for (auto& raw : describeAll ({}))
    {
        if (raw.info.path != path)
            continue;

        const int fd = ::open (raw.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            return std::make_unique<RawHandle> (fd, std::move (raw));

        if (errno == EACCES || errno == EPERM)
            setLastOpenError ("Permission denied opening " + raw.node + " (" + matchText (raw.info.vendorId, raw.info.productId)
                              + "). Install the udev rule resources/linux/70-vant-hid.rules into /etc/udev/rules.d/, "
                                "run 'udevadm control --reload' and plug the device in again.", true);
        else
            setLastOpenError ("Cannot open " + raw.node + ": " + std::strerror (errno));
        return nullptr;
    }

    setLastOpenError ("The device " + path + " is not present.");
    return nullptr;
}
} // namespace platform::hid::detail
