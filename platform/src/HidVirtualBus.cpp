// The virtual bus: each device interface is NAME.json (its descriptor) beside NAME.sock, a
// SOCK_SEQPACKET socket the device listens on. One connection is one handle; one message is one
// report.

#include "HidBackends.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::hid::detail
{
namespace
{
const char* const numericFields[] = { "vendorId", "productId", "versionNumber", "usagePage", "usage",
                                      "inputReportLength", "outputReportLength", "featureReportLength",
                                      "inputReportId", "outputReportId" };

struct Descriptor
{
    InterfaceInfo info;
    juce::var json;
};

std::optional<std::string> stringField (const juce::var& json, const char* name)
{
    const auto& value = json[name];
    if (! value.isString())
        return std::nullopt;
    return value.toString().toStdString();
}

// Anybody may write into the bus folder, and every enumeration reads every descriptor: only a
// regular file of a sensible size is read (a pipe would block the reader for good).
std::optional<std::string> readDescriptorText (const std::string& jsonPath)
{
    constexpr std::size_t maxDescriptorBytes = 1 << 20;

    const int fd = ::open (jsonPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    std::optional<std::string> text;
    struct stat status {};
    if (::fstat (fd, &status) == 0 && S_ISREG (status.st_mode)
        && static_cast<std::size_t> (status.st_size) <= maxDescriptorBytes)
    {
        text.emplace (static_cast<std::size_t> (status.st_size), '\0');
        if (::read (fd, text->data(), text->size()) != static_cast<ssize_t> (text->size()))
            text.reset();
    }

    ::close (fd);
    return text;
}

// The JSON parser recurses once per level, so text nested deeper than a descriptor ever is would
// exhaust the stack; it is refused before parsing.
bool nestsAtMost (const std::string& text, int limit)
{
    int depth = 0;
    bool inString = false, escaped = false;

    for (const char c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if ((c == '{' || c == '[') && ++depth > limit)
            return false;
        else if (c == '}' || c == ']')
            --depth;
    }

    return true;
}

// A descriptor that is missing, truncated, not JSON, or lacks a field makes the interface absent.
std::optional<Descriptor> readDescriptor (const std::string& jsonPath, const std::string& socketPath)
{
    const auto text = readDescriptorText (jsonPath);
    if (! text || ! nestsAtMost (*text, 64))
        return std::nullopt;

    juce::var json;
    if (juce::JSON::parse (juce::String::fromUTF8 (text->data(), static_cast<int> (text->size())), json).failed()
        || ! json.isObject())
        return std::nullopt;

    int values[std::size (numericFields)];
    for (size_t i = 0; i < std::size (numericFields); ++i)
    {
        const auto& v = json[numericFields[i]];
        if (! (v.isInt() || v.isInt64()))
            return std::nullopt;
        const auto n = static_cast<juce::int64> (v);
        if (n < 0 || n > 65535)
            return std::nullopt;
        values[i] = static_cast<int> (n);
    }

    Descriptor d;
    d.json = json;
    d.info.path = socketPath;
    d.info.vendorId = static_cast<std::uint16_t> (values[0]);
    d.info.productId = static_cast<std::uint16_t> (values[1]);
    d.info.versionNumber = static_cast<std::uint16_t> (values[2]);
    d.info.usagePage = static_cast<std::uint16_t> (values[3]);
    d.info.usage = static_cast<std::uint16_t> (values[4]);
    d.info.inputReportLength = values[5];
    d.info.outputReportLength = values[6];
    d.info.featureReportLength = values[7];
    d.info.inputReportId = values[8];
    d.info.outputReportId = values[9];
    return d;
}

// Paths of the Unix sockets that are listening now. Reading the kernel's table tells presence
// without connecting, so a probe never looks like a handle to the device.
std::set<std::string> listeningSockets()
{
    std::set<std::string> paths;
    std::ifstream in ("/proc/net/unix");
    std::string line;
    std::getline (in, line); // header

    while (std::getline (in, line))
    {
        // Num RefCount Protocol Flags Type St Inode Path
        char flags[32] = {};
        int pathStart = 0;
        if (std::sscanf (line.c_str(), "%*s %*s %*s %31s %*s %*s %*s %n", flags, &pathStart) < 1 || pathStart <= 0
            || static_cast<size_t> (pathStart) >= line.size())
            continue;

        // A device may spell its folder otherwise ("//", "/./"); the enumeration's paths are normal.
        constexpr unsigned long acceptingConnections = 0x10000; // __SO_ACCEPTCON
        if ((std::strtoul (flags, nullptr, 16) & acceptingConnections) != 0)
        {
            const std::filesystem::path bound (line.substr (static_cast<size_t> (pathStart)));
            paths.insert (bound.lexically_normal().string());
        }
    }

    return paths;
}

std::string withoutSuffix (const std::string& path, const std::string& suffix)
{
    if (path.size() >= suffix.size() && path.compare (path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return path.substr (0, path.size() - suffix.size());
    return {};
}

class VirtualHandle final : public Handle
{
public:
    VirtualHandle (int fdToOwn, Descriptor d) : fd (fdToOwn), desc (std::move (d)) {}
    ~VirtualHandle() override { ::close (fd); }

    std::unique_ptr<Handle> duplicate() const override
    {
        const int copy = duplicateFd (fd);
        if (copy < 0)
            return nullptr;
        return std::make_unique<VirtualHandle> (copy, desc);
    }

    IoResult write (const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        // A report has at least its id; an empty message would read on the device side as the end
        // of the connection.
        if (length == 0)
            return IoResult::failed;

        if (const auto ready = waitForFd (fd, POLLOUT, timeoutMs); ready != IoResult::done)
            return ready;

        const auto sent = ::send (fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == static_cast<ssize_t> (length))
            return IoResult::done;
        return (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? IoResult::timedOut : IoResult::failed;
    }

    IoResult read (std::uint8_t* buffer, std::size_t length, int timeoutMs, std::size_t* bytesRead) override
    {
        if (const auto ready = waitForFd (fd, POLLIN, timeoutMs); ready != IoResult::done)
            return ready;

        const auto got = ::recv (fd, buffer, length, MSG_DONTWAIT | MSG_TRUNC);
        if (got <= 0)
            return (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? IoResult::timedOut : IoResult::failed;

        if (bytesRead != nullptr)
            *bytesRead = std::min (length, static_cast<std::size_t> (got));
        return IoResult::done;
    }

    const InterfaceInfo& info() const override { return desc.info; }

    std::optional<std::string> manufacturerString() const override { return stringField (desc.json, "manufacturer"); }
    std::optional<std::string> productString() const override { return stringField (desc.json, "product"); }
    std::optional<std::string> serialNumberString() const override { return stringField (desc.json, "serialNumber"); }

    std::optional<std::string> indexedString (int index) const override
    {
        const auto strings = desc.json["indexedStrings"];
        const auto key = juce::String (index);
        if (auto* object = strings.getDynamicObject(); object != nullptr && object->hasProperty (key))
            if (const auto& v = object->getProperty (key); v.isString())
                return v.toString().toStdString();
        return std::nullopt;
    }

private:
    int fd;
    Descriptor desc;
};
} // namespace

std::vector<InterfaceInfo> enumerateVirtualBus()
{
    std::vector<InterfaceInfo> found;
    const auto folder = virtualBusFolder();
    const auto listening = listeningSockets();

    std::vector<std::string> sockets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (folder, error))
    {
        const auto path = entry.path().string();
        if (! withoutSuffix (path, ".sock").empty())
            sockets.push_back (path);
    }

    // A stable order: devices appear as their names sort, interfaces of one device together.
    std::sort (sockets.begin(), sockets.end());

    for (const auto& socketPath : sockets)
    {
        if (listening.count (socketPath) == 0)
            continue;

        if (auto d = readDescriptor (withoutSuffix (socketPath, ".sock") + ".json", socketPath))
            found.push_back (d->info);
    }

    return found;
}

std::unique_ptr<Handle> openVirtual (const std::string& path)
{
    const auto base = withoutSuffix (path, ".sock");
    auto d = base.empty() ? std::nullopt : readDescriptor (base + ".json", path);

    sockaddr_un address {};
    if (! d || path.size() >= sizeof (address.sun_path))
    {
        setLastOpenError ("The device " + path + " is not present.");
        return nullptr;
    }

    const int fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        setLastOpenError ("Cannot open " + path + ": " + std::strerror (errno));
        return nullptr;
    }

    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        setLastOpenError ("The device " + path + " is not present.");
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<VirtualHandle> (fd, std::move (*d));
}
} // namespace platform::hid::detail
