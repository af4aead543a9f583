#pragma once

// The device side of the virtual HID bus. A simulator derives from VirtualHidDevice, describes its
// interface, and answers output reports in onOutputReport(); everything else (the socket, the
// connections, fault injection, the report log) lives here.

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim
{
/** What the host sees of the interface: the descriptor written beside the socket. */
struct DeviceDescriptor
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
    std::uint16_t usagePage = 0xFF00;
    std::uint16_t usage = 1;
    int inputReportLength = 65;    // report id byte included
    int outputReportLength = 65;
    int featureReportLength = 0;
    int inputReportId = 0;
    int outputReportId = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serialNumber;
    std::map<int, std::string> indexedStrings;

    juce::var toJson() const;
};

/** One to eight decimal digits: a number given to a fault or an option, too short to wrap in an int. */
bool isSmallNumber (const juce::String& text);

/** A fault applied to one input report on its way to the host. */
struct Fault
{
    enum class Kind
    {
        drop,        // the report never arrives
        delay,       // it arrives delayMs later
        duplicate,   // it arrives twice
        strayFirst   // a report with strayReportId (and zero payload) arrives just before it
    };

    Kind kind = Kind::drop;
    int delayMs = 0;
    std::uint8_t strayReportId = 0;

    /** Parses "drop", "delay:MS", "duplicate", "stray:ID"; nullopt for anything else. */
    static std::optional<Fault> parse (const juce::String& spec);
};

/** One report seen by the device, either way. */
struct LogEntry
{
    double timeMs = 0;   // since the device object was made
    bool fromHost = false;
    /** The report as its id defines it (see VirtualHidDevice::ownLength): a 64-byte reply padded to
        a 2049-byte report keeps its id and 64 bytes here. */
    std::vector<std::uint8_t> bytes;
    /** Its length on the wire, padding included. */
    std::size_t length = 0;
};

class VirtualHidDevice
{
public:
    /** name must contain "vid_%04x&pid_%04x" of the descriptor; it names the bus entries. */
    VirtualHidDevice (std::string name, DeviceDescriptor descriptor);

    /** Derived classes call unplug() in their own destructor, so no report reaches a half-destroyed
        object. */
    virtual ~VirtualHidDevice();

    VirtualHidDevice (const VirtualHidDevice&) = delete;
    VirtualHidDevice& operator= (const VirtualHidDevice&) = delete;

    /** The folder of the bus; defaults to platform::hid::virtualBusFolder(). Change it only while
        unplugged. */
    void setBusFolder (const std::string& folder);
    const std::string& busFolder() const { return folder; }

    /** Where the host finds this interface: the socket it opens, and the descriptor beside it. */
    std::string socketPath() const;
    std::string descriptorPath() const;

    /** Changes what the host will see at the next plug (for example a second USB identity). */
    void setIdentity (std::string newName, DeviceDescriptor newDescriptor);
    std::string name() const;
    DeviceDescriptor descriptor() const;

    /** Writes the descriptor, listens on the socket and starts serving. */
    bool plug();
    /** Removes both bus entries and closes every connection. Called from another thread it also stops
        the device's thread; called from the device's own thread (a simulated restart) the thread
        goes on, so onIdle() can plug the device in again later. */
    void unplug();
    bool isPlugged() const { return plugged; }

    /** Sends one input report (report id first) to every open connection, without blocking: a
        connection that cannot take it at once loses it. Pending faults apply in order. */
    void sendInputReport (std::vector<std::uint8_t> report);
    void sendInputReport (std::vector<std::uint8_t> report, const Fault& fault);

    /** The same lateMs from now, as a device that answers late: the next pending fault (or the one
        given) still applies, late alike. A report doubled, or with a stray before it, arrives with
        its copy or stray after lateMs; one delayed arrives its own delay later still. */
    void sendLateInputReport (std::vector<std::uint8_t> report, int lateMs, std::optional<Fault> fault = std::nullopt);

    /** Queues faults for the next input reports, one report each, in order. */
    void injectFault (const Fault& fault);
    void clearFaults();

    int connectionCount() const;

    /** Paces input reports as a real device's bus does: with a rate set, reports leave the device
        one every 1/rate s, whether or not the host reads, and a connection that cannot take one
        then loses it (the bus's rule). unreadInputBytes() then counts the reports still waiting in
        the device, so a stream that paces itself by it follows the bus instead of the host.
        0, the default, sends each report at once. */
    void setFixedRate (int reportsPerSecond);

    /** How long the device's thread waits for news before onIdle runs anyway (10 ms unless set). A
        test lengthens it to show that a stream goes on because the host read, not because time passed. */
    void setIdleInterval (int milliseconds) { idleIntervalMs = milliseconds; }

    /** The reports seen, oldest first; past maxLogEntries the older half is forgotten. */
    static constexpr std::size_t maxLogEntries = 20000;
    std::vector<LogEntry> log() const;
    void clearLog();
    double millisecondsSinceStart() const;

    /** The device's state as JSON for `dump`; the base gives the identity and the connections. */
    virtual juce::var stateAsJson() const;

    /** The log for `dump log`, one compact JSON object a line, oldest first: per report its time,
        direction, id, length and first bytes (with what the device makes of it, see describeReport). */
    virtual juce::StringArray logSummary() const;

    /** Persistence for --state DIR; the base keeps nothing. */
    virtual void saveState (const juce::File&) const {}
    virtual void loadState (const juce::File&) {}

    /** A control command typed on standard input or sent by a test, beyond plug, unplug, dump and
        quit. Returns the answer line, or nullopt when the command is unknown. */
    virtual std::optional<juce::String> handleCommand (const juce::String& line);

    /** Applies a --fault SPEC; the base knows the report faults of Fault::parse. */
    virtual bool applyFaultSpec (const juce::String& spec);

    /** True for an option of the simulator's own that takes one value (such as --version), which
        the tool then passes over; the simulator read it when it was made. */
    virtual bool takesOption (const juce::String&) const { return false; }

protected:
    /** One output report from the host, report id first, on the device's own thread. */
    virtual void onOutputReport (const std::uint8_t* data, std::size_t length) = 0;

    /** Adds what a logged report means to this device to its summary line; nothing by default. */
    virtual void describeReport (const LogEntry&, juce::DynamicObject&) const {}

    /** How many bytes of a report (id first, length bytes on the wire) the log keeps: its own
        length where its id gives one shorter than the padded report. The whole report by default. */
    virtual std::size_t ownLength (const std::uint8_t*, std::size_t length) const { return length; }

    /** A host handle opened or closed, on the device's own thread. */
    virtual void onConnectionOpened() {}
    virtual void onConnectionClosed() {}

    /** Runs on the device's thread about every 10 ms while plugged (for streams and timers). */
    virtual void onIdle() {}

    /** Bytes of input reports sent and not yet read by the host, on the connection that holds the
        most: a device that streams paces itself by it instead of losing reports. At a fixed rate,
        the bytes of the reports that have not left the device yet. */
    std::size_t unreadInputBytes() const;

    /** Makes the next onIdle come as soon as the reports waiting have been handled, instead of up
        to 10 ms later: a device that streams in bursts keeps going without starving its input. */
    void idleAgainSoon() { idleSoon = true; }

    /** Makes the next onIdle come as soon as the host has read part of the input reports waiting
        for it, instead of up to 10 ms later: a stream held back by a full queue goes on while the
        host still has reports to read. */
    void idleWhenHostReads() { idleOnRead = true; }

private:
    // Reports held back, due together (a late report and its copy, or a stray and the report).
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::vector<std::vector<std::uint8_t>> reports;
    };

    void serve();
    static std::size_t queuedInputBytes (int fd);
    void deliver (const std::vector<std::uint8_t>& bytes);
    void sendToConnections (const std::vector<std::uint8_t>& bytes);
    int releaseDueReports();
    void sendLocked (std::vector<std::uint8_t> report, std::optional<Fault> fault, int lateMs);
    std::optional<Fault> takePendingFault();
    bool isOpenConnection (int fd) const;
    void closeConnection (int fd);
    void record (bool fromHost, const std::uint8_t* bytes, std::size_t length);
    void wake();
    bool onDeviceThread() const;
    mutable std::mutex lock;
    std::string deviceName;
    DeviceDescriptor desc;
    std::string folder;
    std::atomic<bool> plugged { false };
    std::atomic<bool> stopping { false };
    std::atomic<bool> idleSoon { false };
    std::atomic<bool> idleOnRead { false };
    std::atomic<int> idleIntervalMs { 10 };
    int listenFd = -1;
    int wakeFd = -1;
    std::vector<int> connections;
    std::deque<Fault> faults;
    std::vector<Pending> pending;
    std::atomic<int> fixedRate { 0 };
    std::deque<std::vector<std::uint8_t>> outgoing;   // waiting for their slot at a fixed rate
    std::size_t outgoingBytes = 0;
    std::chrono::steady_clock::time_point nextSlot {};
    std::vector<LogEntry> entries;
    std::thread thread;
    std::atomic<std::thread::id> threadId {};
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
} // namespace sim
