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
#include <dirent.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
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
std::optional<Descriptor> parseDescriptor (const std::string& text)
{
    if (! nestsAtMost (text, 64))
        return std::nullopt;

    juce::var json;
    if (juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), json).failed()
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

// The connection thread enumerates every 200 ms, and parsing the same descriptors each time was
// most of its work. A parsed descriptor is kept while its file keeps the same identity: device,
// inode, size, modification and change times. Writing a file in place gives it a new change time,
// but only at the granularity of the file system's clock, so a file read within that much time of
// its last change is not kept: a second change in the same tick would go unseen.
struct FileIdentity
{
    dev_t device {};
    ino_t inode {};
    off_t size {};
    timespec modified {}, changed {};

    explicit FileIdentity (const struct stat& s)
        : device (s.st_dev), inode (s.st_ino), size (s.st_size), modified (s.st_mtim), changed (s.st_ctim) {}

    bool operator== (const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct CachedDescriptor
{
    FileIdentity identity;
    std::optional<Descriptor> descriptor;
};

struct DescriptorCache
{
    // The framework counts the live objects of a class in a static made with the first of them,
    // and reports those left when that static is destroyed at exit. Making one here first has the
    // cache destroyed before that check, so that kept descriptors are not reported as leaks.
    DescriptorCache() { const juce::DynamicObject::Ptr first (new juce::DynamicObject()); }

    std::mutex lock;
    std::map<std::string, CachedDescriptor> entries;
};

DescriptorCache& descriptorCache()
{
    static DescriptorCache cache;
    return cache;
}

bool settledSinceChange (const FileIdentity& identity)
{
    // Two seconds apart by whole seconds: even a file system that keeps whole seconds gives any
    // later change another time.
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return now.tv_sec - identity.changed.tv_sec >= 2;
}

std::optional<Descriptor> readDescriptor (const std::string& jsonPath, const std::string& socketPath)
{
    // Anybody may write into the bus folder: only a regular file of a sensible size is read (a
    // pipe would block the reader for good).
    constexpr off_t maxDescriptorBytes = 1 << 20;

    struct stat status {};
    if (::stat (jsonPath.c_str(), &status) != 0 || ! S_ISREG (status.st_mode) || status.st_size > maxDescriptorBytes)
        return std::nullopt;

    auto withPath = [&] (std::optional<Descriptor> d)
    {
        if (d)
            d->info.path = socketPath;
        return d;
    };

    {
        auto& cache = descriptorCache();
        const std::lock_guard<std::mutex> guard (cache.lock);
        if (auto cached = cache.entries.find (jsonPath);
            cached != cache.entries.end() && cached->second.identity == FileIdentity (status))
            return withPath (cached->second.descriptor);
    }

    const int fd = ::open (jsonPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    // The identity kept is that of the file actually read, which may have been replaced since the stat.
    std::optional<Descriptor> d;
    if (::fstat (fd, &status) == 0 && S_ISREG (status.st_mode) && status.st_size <= maxDescriptorBytes)
    {
        std::string text (static_cast<std::size_t> (status.st_size), '\0');
        if (::read (fd, text.data(), text.size()) == static_cast<ssize_t> (text.size()))
            d = parseDescriptor (text);

        const FileIdentity identity (status);
        if (settledSinceChange (identity))
        {
            auto& cache = descriptorCache();
            const std::lock_guard<std::mutex> guard (cache.lock);
            // Entries of devices long gone are dropped wholesale rather than tracked one by one.
            if (cache.entries.size() >= 256)
                cache.entries.clear();
            cache.entries.insert_or_assign (jsonPath, CachedDescriptor { identity, d });
        }
    }

    ::close (fd);
    return withPath (std::move (d));
}

// The whole of a file from /proc, read in as few reads as it takes.
std::string readProcFile (const char* path)
{
    std::string text;
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;

    std::size_t used = 0;
    text.resize (16384);
    for (;;)
    {
        if (used == text.size())
            text.resize (text.size() * 2);
        const auto got = ::read (fd, text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += static_cast<std::size_t> (got);
    }

    ::close (fd);
    text.resize (used);
    return text;
}

// True when lexically_normal would leave the absolute path as it is: no empty, "." or ".." part.
// Most bound paths are, and normalising every line of the socket table would cost more than the
// rest of a probe.
bool isNormalPath (std::string_view path)
{
    for (std::size_t start = 1;;)
    {
        const auto end = path.find ('/', start);
        const auto part = path.substr (start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// Which of the candidate socket paths (normal, absolute) are listening now. Reading the kernel's
// table tells presence without connecting, so a probe never looks like a handle to the device.
std::vector<bool> listeningAmong (const std::vector<std::string>& candidates)
{
    std::vector<bool> listening (candidates.size(), false);
    const auto table = readProcFile ("/proc/net/unix");

    auto mark = [&] (std::string_view bound)
    {
        for (size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i] == bound)
                listening[i] = true;
    };

    // Num RefCount Protocol Flags Type St Inode Path; the first line is the header.
    std::size_t lineStart = table.find ('\n');
    while (lineStart != std::string::npos && lineStart + 1 < table.size())
    {
        ++lineStart;
        auto lineEnd = table.find ('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = table.size();
        const std::string_view line (table.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd;

        // Splits the line at its first seven runs of blanks; what follows is the path.
        std::string_view fields[7];
        std::size_t at = 0;
        bool complete = true;
        for (auto& field : fields)
        {
            at = line.find_first_not_of (' ', at);
            const auto end = at == std::string_view::npos ? at : line.find (' ', at);
            if (end == std::string_view::npos)
            {
                complete = false;
                break;
            }
            field = line.substr (at, end - at);
            at = end;
        }
        at = complete ? line.find_first_not_of (' ', at) : std::string_view::npos;
        if (at == std::string_view::npos)
            continue;

        constexpr unsigned long acceptingConnections = 0x10000; // __SO_ACCEPTCON
        const std::string flags (fields[3]);
        if ((std::strtoul (flags.c_str(), nullptr, 16) & acceptingConnections) == 0)
            continue;

        // A device may spell its folder otherwise ("//", "/./"); the enumeration's paths are normal.
        // Abstract and relative names can never be one of the absolute candidates.
        const auto bound = line.substr (at);
        if (bound.front() != '/')
            continue;
        if (isNormalPath (bound))
            mark (bound);
        else
            mark (std::filesystem::path (bound).lexically_normal().string());
    }

    return listening;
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

        // Nearly every report goes out at once: the wait for room comes only after a full queue,
        // so that a report costs one system call. A device that went away fails the send (EPIPE).
        for (bool waited = false;; waited = true)
        {
            const auto sent = ::send (fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent == static_cast<ssize_t> (length))
                return IoResult::done;
            if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return IoResult::failed;
            if (waited)
                return IoResult::timedOut;
            if (const auto ready = waitForFd (fd, POLLOUT, timeoutMs); ready != IoResult::done)
                return ready;
        }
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

std::vector<InterfaceInfo> enumerateVirtualBus (const std::string& folder, const std::string& matchText,
                                                bool& allListening)
{
    std::vector<InterfaceInfo> found;

    // Only the sockets whose paths contain the match text are looked at any further.
    std::vector<std::string> sockets;
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        const std::string prefix = folder.back() == '/' ? folder : folder + "/";
        while (const auto* entry = ::readdir (dir))
        {
            const std::string_view name (entry->d_name);
            if (name.size() < 5 || name.compare (name.size() - 5, 5, ".sock") != 0)
                continue;

            auto path = prefix + entry->d_name;
            if (pathMatches (path, matchText))
                sockets.push_back (std::move (path));
        }
        ::closedir (dir);
    }

    // Without a candidate there is no need to read the kernel's socket table.
    if (sockets.empty())
        return found;

    // A stable order: devices appear as their names sort, interfaces of one device together.
    std::sort (sockets.begin(), sockets.end());
    const auto listening = listeningAmong (sockets);

    for (size_t i = 0; i < sockets.size(); ++i)
    {
        if (! listening[i])
            allListening = false;
        else if (auto d = readDescriptor (withoutSuffix (sockets[i], ".sock") + ".json", sockets[i]))
            found.push_back (std::move (d->info));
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
