#pragma once

// The one door to HID devices. Two backends sit behind it: the virtual bus (simulated devices that
// listen on Unix-domain sockets in a bus folder) and hidraw (real devices). Enumeration lists both.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::hid
{
/** One present HID interface. Report lengths count the report id byte. */
struct InterfaceInfo
{
    std::string path;             // contains "vid_%04x&pid_%04x" in lower-case hexadecimal
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;   // release number (bcdDevice)
    std::uint16_t usagePage = 0;       // of the top-level collection
    std::uint16_t usage = 0;
    int inputReportLength = 0;
    int outputReportLength = 0;
    int featureReportLength = 0;
    int inputReportId = 0;
    int outputReportId = 0;
};

/** Result of one read or write. */
enum class IoResult
{
    done,
    timedOut,
    failed
};

/** One open connection to an interface. Calls never block longer than their time-out. */
class Handle
{
public:
    virtual ~Handle() = default;

    /** A second handle on the same open connection: a report read through one is not seen through
        the other. Closing one leaves the other open. Null when the connection cannot be duplicated. */
    virtual std::unique_ptr<Handle> duplicate() const = 0;

    /** Sends one output report (report id first): on the virtual bus exactly as given; on hidraw at
        the length the descriptor declares for its id, the rest of a longer buffer being the padding
        Windows wants up to the longest output report. timedOut means the report was not sent.
        hidraw cannot keep the time-out: its node always polls writable and the kernel sends the
        report before the call returns, so a device that does not take it holds the call until the
        USB driver gives up (5 s), and the write then fails. */
    virtual IoResult write (const std::uint8_t* data, std::size_t length, int timeoutMs) = 0;

    /** Receives one input report (report id first) into buffer, at most length bytes; bytesRead, when
        given, receives the report's length as delivered (cut to length). Reports are queued per
        handle, oldest first; a zero time-out takes what has arrived and never waits. On hidraw the
        device is read without pause into a queue of the handle's own, so a reader that stalls for a
        moment loses nothing. */
    virtual IoResult read (std::uint8_t* buffer, std::size_t length, int timeoutMs,
                           std::size_t* bytesRead = nullptr) = 0;

    /** The attributes and capabilities of the interface this handle is open on. */
    virtual const InterfaceInfo& info() const = 0;

    /** String queries; empty when the device has no such string (the query fails). */
    virtual std::optional<std::string> manufacturerString() const = 0;
    virtual std::optional<std::string> productString() const = 0;
    virtual std::optional<std::string> serialNumberString() const = 0;
    virtual std::optional<std::string> indexedString (int index) const = 0;

    /** The input-queue size of this handle (default 32), kept and reported back. */
    bool setNumInputBuffers (int count);
    int getNumInputBuffers() const { return numInputBuffers; }

private:
    int numInputBuffers = 32;
};

/** Every present interface of both backends. */
std::vector<InterfaceInfo> enumerateInterfaces();

/** The present interfaces whose paths, lower-cased, contain matchText: what enumerateInterfaces()
    lists and a search of the paths for the text would keep, at the cost of looking only at those. */
std::vector<InterfaceInfo> enumerateInterfaces (const std::string& matchText);

/** True when the path, lower-cased, contains matchText (an empty text matches every path): the
    match enumerateInterfaces (matchText) makes. */
bool pathMatches (const std::string& path, const std::string& matchText);

/** Opens an interface by the path enumeration gave. Null when it is gone or cannot be opened;
    lastOpenError() then tells why in a sentence for the user. */
std::unique_ptr<Handle> open (const std::string& path);
std::string lastOpenError();
/** True when the last failed open on this thread was refused for want of permission. */
bool lastOpenWasRefused();

/** Formats the match text "vid_%04x&pid_%04x" that every interface path contains. */
std::string matchText (std::uint16_t vendorId, std::uint16_t productId);

/** Reports arrivals and removals of interfaces on a thread of its own (it polls). */
class InterfaceWatcher
{
public:
    enum class Change
    {
        arrived,
        removed
    };
    using Callback = std::function<void (Change, const InterfaceInfo&)>;

    /** Starts watching at once; interfaces present at start are not reported. */
    explicit InterfaceWatcher (Callback callback, int pollIntervalMs = 100);
    ~InterfaceWatcher();

    InterfaceWatcher (const InterfaceWatcher&) = delete;
    InterfaceWatcher& operator= (const InterfaceWatcher&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

//==============================================================================
// The virtual bus.

/** The bus folder: $VANT_HID_BUS, else $XDG_RUNTIME_DIR/vant-hid, else /tmp/vant-hid-<uid>; as
    virtualBusFolder (spelling) gives it. */
std::string virtualBusFolder();

/** The folder as a bus folder: an absolute path without "." or doubled or trailing separators, so
    that any spelling of it names the same interface paths. Created when missing. */
std::string virtualBusFolder (const std::string& spelling);
} // namespace platform::hid
