/*
 * Simulates a HID device on a folder-based virtual bus. plug writes a JSON descriptor file and
 * listens on a Unix seqpacket socket named after the device. A device thread running serve accepts
 * host connections, logs their output reports and hands them to onOutputReport, and releases held
 * or rate-paced input reports. Input reports pass through sendLocked, which logs them, applies a
 * fault and then sends them at once, holds them in pending until they are due, or queues them in
 * outgoing at a fixed rate. One mutex guards the identity, connections, queues and log, and an
 * eventfd wakes serve's poll whenever another thread changes what it waits on.
 */
#include "sim/VirtualHidDevice.h"

#include "platform/Hid.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim
{
// Optional strings are written only when set, and indexedStrings is always present, as an object
// keyed by each index in decimal.
juce::var DeviceDescriptor::toJson() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("vendorId", vendorId);
    object->setProperty ("productId", productId);
    object->setProperty ("versionNumber", versionNumber);
    object->setProperty ("usagePage", usagePage);
    object->setProperty ("usage", usage);
    object->setProperty ("inputReportLength", inputReportLength);
    object->setProperty ("outputReportLength", outputReportLength);
    object->setProperty ("featureReportLength", featureReportLength);
    object->setProperty ("inputReportId", inputReportId);
    object->setProperty ("outputReportId", outputReportId);
    if (manufacturer)
        object->setProperty ("manufacturer", juce::String::fromUTF8 (manufacturer->c_str()));
    if (product)
        object->setProperty ("product", juce::String::fromUTF8 (product->c_str()));
    if (serialNumber)
        object->setProperty ("serialNumber", juce::String::fromUTF8 (serialNumber->c_str()));

    auto* strings = new juce::DynamicObject();
    for (const auto& [index, text] : indexedStrings)
        strings->setProperty (juce::String (index), juce::String::fromUTF8 (text.c_str()));
    object->setProperty ("indexedStrings", juce::var (strings));
    return juce::var (object);
}

// Accepts 1 to 8 decimal digits only, so getIntValue stays within an int (at most 99999999) and
// signs, spaces or empty text are refused: "250" passes, while "-1" and "" do not.
bool isSmallNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 8 && text.containsOnly ("0123456789");
}

// Splits the spec at its first colon, so "delay:30" gives a 30 ms delay and "stray:4" gives stray
// report id 4. Without a colon the argument is empty, so "drop" parses but "drop:1" does not. A
// stray id of 256 or more, or an unknown kind, gives nullopt.
std::optional<Fault> Fault::parse (const juce::String& spec)
{
    const auto kind = spec.upToFirstOccurrenceOf (":", false, false).trim();
    const auto argument = spec.fromFirstOccurrenceOf (":", false, false).trim();
    const bool numeric = isSmallNumber (argument);
    Fault fault;

    if (kind == "drop" && argument.isEmpty())
        fault.kind = Kind::drop;
    else if (kind == "duplicate" && argument.isEmpty())
        fault.kind = Kind::duplicate;
    else if (kind == "delay" && numeric)
    {
        fault.kind = Kind::delay;
        fault.delayMs = argument.getIntValue();
    }
    else if (kind == "stray" && numeric && argument.getIntValue() < 256)
    {
        fault.kind = Kind::strayFirst;
        fault.strayReportId = static_cast<std::uint8_t> (argument.getIntValue());
    }
    else
        return std::nullopt;

    return fault;
}

VirtualHidDevice::VirtualHidDevice (std::string name, DeviceDescriptor descriptor)
    : deviceName (std::move (name)), desc (std::move (descriptor)), folder (platform::hid::virtualBusFolder())
{
    // This counter exists only to wake serve's poll: writes from any thread add to it, and serve
    // drains it in one read.
    wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
}

VirtualHidDevice::~VirtualHidDevice()
{
    // Unplug comes first so the thread polling wakeFd is joined before that descriptor is closed.
    unplug();
    ::close (wakeFd);
}

void VirtualHidDevice::setBusFolder (const std::string& newFolder)
{
    std::lock_guard<std::mutex> guard (lock);
    // socketPath and descriptorPath derive from folder on every call, so the folder should be
    // chosen before plug.
    folder = platform::hid::virtualBusFolder (newFolder);
}

void VirtualHidDevice::setIdentity (std::string newName, DeviceDescriptor newDescriptor)
{
    std::lock_guard<std::mutex> guard (lock);
    deviceName = std::move (newName);
    desc = std::move (newDescriptor);
}

std::string VirtualHidDevice::name() const
{
    std::lock_guard<std::mutex> guard (lock);
    return deviceName;
}

DeviceDescriptor VirtualHidDevice::descriptor() const
{
    std::lock_guard<std::mutex> guard (lock);
    return desc;
}

// Both paths are built without taking the lock; the callers in this file already hold it.
std::string VirtualHidDevice::socketPath() const { return folder + "/" + deviceName + ".sock"; }
std::string VirtualHidDevice::descriptorPath() const { return folder + "/" + deviceName + ".json"; }

// serve sets threadId when it starts and unplug resets it after the join. Until serve runs, a
// default id matches no thread, so this is false everywhere.
bool VirtualHidDevice::onDeviceThread() const
{
    return std::this_thread::get_id() == threadId;
}

// Returns true at once when already plugged. It returns false, with plugged left false, if the
// descriptor cannot be written or renamed, if the socket path does not fit sun_path, or if socket,
// bind or listen fails.
bool VirtualHidDevice::plug()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (plugged)
            return true;

        // The descriptor appears whole (written aside, then renamed), and before the socket listens.
        const auto jsonPath = descriptorPath();
        const auto temporary = jsonPath + ".tmp";
        {
            std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
            out << juce::JSON::toString (desc.toJson(), true).toStdString();
            if (! out)
                return false;
        }
        if (std::rename (temporary.c_str(), jsonPath.c_str()) != 0)
            return false;

        const auto path = socketPath();
        sockaddr_un address {};
        // sun_path must also hold the terminating zero, so on Linux's 108 bytes a path may have at
        // most 107 characters.
        if (path.size() >= sizeof (address.sun_path))
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
        ::unlink (path.c_str());

        // A socket file left at the path would make bind fail, hence the unlink above. Seqpacket
        // keeps message boundaries, so each recv yields one whole report, and non-blocking lets
        // serve's accept4 never wait.
        listenFd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listenFd < 0 || ::bind (listenFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listenFd, 16) != 0)
        {
            // The descriptor file is removed as well, so the bus never lists a device that has no
            // listening socket.
            if (listenFd >= 0)
                ::close (listenFd);
            listenFd = -1;
            ::unlink (jsonPath.c_str());
            return false;
        }

        plugged = true;
    }

    // Plugged in again by its own thread (after a simulated restart), the device keeps that thread.
    if (! onDeviceThread() && ! thread.joinable())
    {
        // Cleared before the start, so a thread following an earlier unplug does not stop at once.
        // A joinable thread means serve is still running and is kept.
        stopping = false;
        thread = std::thread ([this] { serve(); });
    }
    // Wakes serve so its next poll includes the new listening socket instead of waiting out its
    // timeout.
    wake();
    return true;
}

void VirtualHidDevice::unplug()
{
    // From another thread, the device's thread stops first: so it never works on a connection closed
    // under it (whose descriptor number the process may already have given to another file), and
    // cannot plug the device in again behind this call.
    if (! onDeviceThread() && thread.joinable())
    {
        stopping = true;
        wake();
        thread.join();
        // After the reset, onDeviceThread is false on every thread until a new serve starts.
        threadId = std::thread::id();
    }

    std::lock_guard<std::mutex> guard (lock);
    // A second unplug, or one before any plug, stops here after the thread handling.
    if (! plugged)
        return;

    plugged = false;
    ::unlink (socketPath().c_str());
    ::unlink (descriptorPath().c_str());
    ::close (listenFd);
    listenFd = -1;
    // Closing the connections shows the host that the device has left.
    for (int fd : connections)
        ::close (fd);
    connections.clear();
    // Reports still held or waiting for a rate slot are discarded, not delivered.
    pending.clear();
    outgoing.clear();
    outgoingBytes = 0;
}

void VirtualHidDevice::wake()
{
    // eventfd takes exactly 8 bytes; a failed write is ignored, since a nonzero counter already
    // means a wake is due.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
}

int VirtualHidDevice::connectionCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (connections.size());
}

// SIOCOUTQ gives the bytes this end has sent that the host has not yet read; an ioctl error or a
// non-positive count gives 0.
std::size_t VirtualHidDevice::queuedInputBytes (int fd)
{
    int queued = 0;
    return ::ioctl (fd, SIOCOUTQ, &queued) == 0 && queued > 0 ? static_cast<std::size_t> (queued) : 0;
}

void VirtualHidDevice::setFixedRate (int reportsPerSecond)
{
    // Negative rates become 0, which turns pacing off. The wake makes serve recompute its timeout
    // at the new pace.
    fixedRate = std::max (0, reportsPerSecond);
    wake();
}

// At a fixed rate the backlog is the device's own queue. Otherwise it is the fullest connection's
// socket queue: unread queues of 4098 and 2049 bytes give 4098.
std::size_t VirtualHidDevice::unreadInputBytes() const
{
    std::lock_guard<std::mutex> guard (lock);
    if (fixedRate > 0)
        return outgoingBytes;

    std::size_t most = 0;
    for (int fd : connections)
        most = std::max (most, queuedInputBytes (fd));
    return most;
}

double VirtualHidDevice::millisecondsSinceStart() const
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Called with the lock held. Queued faults are used one per report, in the order they were
// injected.
std::optional<Fault> VirtualHidDevice::takePendingFault()
{
    if (faults.empty())
        return std::nullopt;

    const auto fault = faults.front();
    faults.pop_front();
    return fault;
}

void VirtualHidDevice::sendInputReport (std::vector<std::uint8_t> report)
{
    std::lock_guard<std::mutex> guard (lock);
    // A queued fault, if any, is used up by this report.
    sendLocked (std::move (report), takePendingFault(), 0);
}

void VirtualHidDevice::sendInputReport (std::vector<std::uint8_t> report, const Fault& fault)
{
    std::lock_guard<std::mutex> guard (lock);
    // The given fault applies, and the queue of faults is left untouched.
    sendLocked (std::move (report), fault, 0);
}

void VirtualHidDevice::sendLateInputReport (std::vector<std::uint8_t> report, int lateMs, std::optional<Fault> fault)
{
    std::lock_guard<std::mutex> guard (lock);

    // With no fault given, the next queued one applies, as in sendInputReport.
    if (! fault)
        fault = takePendingFault();

    sendLocked (std::move (report), fault, std::max (0, lateMs));
}

void VirtualHidDevice::sendLocked (std::vector<std::uint8_t> report, std::optional<Fault> fault, int lateMs)
{
    // The report is logged before its fault applies, so a dropped or duplicated report appears in
    // the log once.
    record (false, report.data(), report.size());

    std::vector<std::vector<std::uint8_t>> arriving;
    int delayMs = lateMs;
    bool held = lateMs > 0;

    if (! fault)
    {
        arriving.push_back (std::move (report));
    }
    else
    {
        switch (fault->kind)
        {
            case Fault::Kind::drop:
                return;
            case Fault::Kind::duplicate:
                arriving = { report, report };
                break;
            case Fault::Kind::strayFirst:
            {
                // The stray report has the report's length, with its first byte set to the stray
                // id and the rest zero.
                std::vector<std::uint8_t> stray (report.size(), 0);
                stray[0] = fault->strayReportId;
                arriving = { std::move (stray), std::move (report) };
                break;
            }
            case Fault::Kind::delay:
                // Even a delay of 0 goes through the device's thread, after the reports sent now.
                delayMs += fault->delayMs;
                held = true;
                arriving.push_back (std::move (report));
                break;
        }
    }

    // Reports not held go out now, in order. Held ones become a single pending entry, released
    // together by serve once due, and the wake shortens serve's poll to that time.
    if (! held)
    {
        for (const auto& bytes : arriving)
            deliver (bytes);
        return;
    }

    pending.push_back ({ std::chrono::steady_clock::now() + std::chrono::milliseconds (delayMs), std::move (arriving) });
    wake();
}

// Without a fixed rate, reports go straight to the sockets. With one, they join outgoing, and
// releaseDueReports sends one per slot.
void VirtualHidDevice::deliver (const std::vector<std::uint8_t>& bytes)
{
    if (fixedRate == 0)
        return sendToConnections (bytes);

    outgoing.push_back (bytes);
    outgoingBytes += bytes.size();
    wake();
}

// MSG_NOSIGNAL keeps a host that has closed its end from raising SIGPIPE. Errors are ignored for
// each connection.
void VirtualHidDevice::sendToConnections (const std::vector<std::uint8_t>& bytes)
{
    // Never wait for a slow host: a connection whose queue is full loses the report.
    for (int fd : connections)
        ::send (fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

int VirtualHidDevice::releaseDueReports()
{
    // Called with the lock held: sends the reports whose slots have come, and tells how many
    // milliseconds remain until the next one (the idle interval when none waits).
    const int rate = fixedRate;
    if (rate == 0)
    {
        for (const auto& report : outgoing)
            sendToConnections (report);
        outgoing.clear();
        outgoingBytes = 0;
        return idleIntervalMs;
    }

    // One slot lasts 1000000 / rate microseconds: rate 50 gives 20000 µs, one report per 20 ms. A
    // rate above a million gives an interval of 0, which sends the whole queue at once.
    const auto interval = std::chrono::microseconds (1000000 / rate);
    const auto now = std::chrono::steady_clock::now();

    // After a pause the pace starts afresh rather than catching up in a burst.
    if (nextSlot + interval < now)
        nextSlot = now;

    // Each report sent moves nextSlot on by one interval, so every slot already passed is used in
    // this call.
    while (! outgoing.empty() && nextSlot <= now)
    {
        sendToConnections (outgoing.front());
        outgoingBytes -= outgoing.front().size();
        outgoing.pop_front();
        nextSlot += interval;
    }

    if (outgoing.empty())
        return idleIntervalMs;
    // The ceiling keeps serve from waking before the slot has come: 12.3 ms left gives 13.
    return static_cast<int> (std::chrono::ceil<std::chrono::milliseconds> (nextSlot - now).count());
}

// Once the log reaches maxLogEntries, its older half is erased in one step.
void VirtualHidDevice::record (bool fromHost, const std::uint8_t* bytes, std::size_t length)
{
    // A long-running simulator keeps the latest reports only, each at its own length rather than
    // its padded one, so its memory stays bounded and small.
    if (entries.size() >= maxLogEntries)
        entries.erase (entries.begin(), entries.begin() + static_cast<std::ptrdiff_t> (maxLogEntries / 2));

    // ownLength lets a subclass name the meaningful part of a padded report; the min keeps it
    // within the real length, and the full length is still stored.
    const auto kept = std::min (length, ownLength (bytes, length));
    entries.push_back ({ millisecondsSinceStart(), fromHost, std::vector<std::uint8_t> (bytes, bytes + kept), length });
}

void VirtualHidDevice::injectFault (const Fault& fault)
{
    std::lock_guard<std::mutex> guard (lock);
    faults.push_back (fault);
}

void VirtualHidDevice::clearFaults()
{
    std::lock_guard<std::mutex> guard (lock);
    faults.clear();
}

std::vector<LogEntry> VirtualHidDevice::log() const
{
    std::lock_guard<std::mutex> guard (lock);
    return entries;
}

void VirtualHidDevice::clearLog()
{
    std::lock_guard<std::mutex> guard (lock);
    entries.clear();
}

bool VirtualHidDevice::isOpenConnection (int fd) const
{
    std::lock_guard<std::mutex> guard (lock);
    return std::find (connections.begin(), connections.end(), fd) != connections.end();
}

// The descriptor is closed only while it is still listed, so one already closed by unplug is never
// closed twice. The hook runs with the lock released.
void VirtualHidDevice::closeConnection (int fd)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        const auto it = std::find (connections.begin(), connections.end(), fd);
        if (it == connections.end())
            return; // already closed by an unplug
        connections.erase (it);
        ::close (fd);
    }
    onConnectionClosed();
}

// Each round builds the poll set afresh under the lock: the wake descriptor, the listening socket
// and the connections. It takes the timeout from the idle interval, the rate slots and the pending
// due times, then polls, handles events, releases due reports and calls onIdle.
void VirtualHidDevice::serve()
{
    // Set by the thread itself, so plug and unplug called from its callbacks know they run on it.
    threadId = std::this_thread::get_id();
    // A seqpacket message longer than this buffer would be cut to its size.
    std::vector<std::uint8_t> buffer (65536);

    while (! stopping)
    {
        std::vector<pollfd> fds { { wakeFd, POLLIN, 0 } };
        int listening = -1;
        // A set idleSoon asks for a single round with no wait; otherwise serve sleeps at most
        // idleIntervalMs.
        int timeoutMs = idleSoon.exchange (false) ? 0 : idleIntervalMs.load();

        // Taken once per round; when set, this round also watches for the host reading its input
        // queues, as described below.
        const bool wakeOnRead = idleOnRead.exchange (false);
        {
            std::lock_guard<std::mutex> guard (lock);
            listening = listenFd;
            if (listening >= 0)
                fds.push_back ({ listening, POLLIN, 0 });
            const auto firstConnection = fds.size();
            for (int fd : connections)
                fds.push_back ({ fd, POLLIN, 0 });

            // A connection's socket turns writable again once the host has read its queue down (the
            // kernel's threshold lies well below a streaming window): that is the moment to go on.
            // Only the fullest queue holds the stream back, and only its reader can let it go on.
            // The queues are read once, as the host may be reading them meanwhile; a host that has
            // read everything already lets the stream go on at once. At a fixed rate a stream waits
            // for room in the device instead (below), not for the host.
            if (wakeOnRead && fixedRate == 0)
            {
                std::vector<std::size_t> queued;
                for (int fd : connections)
                    queued.push_back (queuedInputBytes (fd));

                // Queues of 4098, 0 and 4098 bytes give fullest 4098, and only the first and third
                // connections are watched for POLLOUT.
                const auto fullest = queued.empty() ? std::size_t { 0 } : *std::max_element (queued.begin(), queued.end());
                if (fullest == 0)
                    timeoutMs = 0;

                for (std::size_t i = 0; i < queued.size(); ++i)
                    if (fullest > 0 && queued[i] == fullest)
                        fds[firstConnection + i].events |= POLLOUT;
            }

            if (! outgoing.empty() || fixedRate > 0)
            {
                // releaseDueReports sends what is due now, and the timeout shrinks to the next
                // slot.
                timeoutMs = std::min (timeoutMs, releaseDueReports());
                // With nothing left queued, a round that watches for reads ends its wait at once,
                // so onIdle runs without delay.
                if (wakeOnRead && outgoing.empty())
                    timeoutMs = 0;
            }

            // Pending entries already due set the timeout to 0; later ones set it to their whole
            // milliseconds left, rounded down, so an early wake just loops again.
            const auto now = std::chrono::steady_clock::now();
            for (const auto& p : pending)
                timeoutMs = std::min (timeoutMs, static_cast<int> (std::max<long long> (0,
                    std::chrono::duration_cast<std::chrono::milliseconds> (p.due - now).count())));
        }

        ::poll (fds.data(), fds.size(), timeoutMs);

        // Draining resets the counter, so the next poll blocks until a new wake.
        if ((fds[0].revents & POLLIN) != 0)
        {
            std::uint64_t count;
            [[maybe_unused]] const auto got = ::read (wakeFd, &count, sizeof (count));
        }

        // fds[0] is the wake descriptor. stopping is checked each step, so a stop request ends the
        // round between callbacks.
        for (size_t i = 1; i < fds.size() && ! stopping; ++i)
        {
            // Writable alone is no news from the host.
            if ((fds[i].revents & ~POLLOUT) == 0)
                continue;

            if (fds[i].fd == listening)
            {
                const int fd = ::accept4 (listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd >= 0)
                {
                    {
                        std::lock_guard<std::mutex> guard (lock);
                        connections.push_back (fd);
                    }
                    // The hook runs with the lock released; std::mutex is not recursive, so a hook
                    // that takes the lock can still run here.
                    onConnectionOpened();
                }
                continue;
            }

            // A restart in an earlier callback of this round may have closed the connection. Only
            // this thread closes connections while it runs, so what is open now stays open.
            if (! isOpenConnection (fds[i].fd))
                continue;

            if ((fds[i].revents & POLLIN) != 0)
            {
                const auto got = ::recv (fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (got > 0)
                {
                    {
                        std::lock_guard<std::mutex> guard (lock);
                        // The report is logged before the subclass handles it, so the replies it
                        // sends follow it in the log.
                        record (true, buffer.data(), static_cast<std::size_t> (got));
                    }
                    onOutputReport (buffer.data(), static_cast<std::size_t> (got));
                    continue;
                }
                // Nothing to read right now is not an error. A zero-byte recv, any other error, or
                // events without POLLIN close the connection below.
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
            }

            closeConnection (fds[i].fd);
        }

        {
            std::lock_guard<std::mutex> guard (lock);
            const auto now = std::chrono::steady_clock::now();
            // Due entries are delivered in list order, which is the order they were sent, even
            // when a later one has an earlier due time.
            for (auto it = pending.begin(); it != pending.end();)
            {
                if (it->due <= now)
                {
                    for (const auto& report : it->reports)
                        deliver (report);
                    it = pending.erase (it);
                }
                else
                    ++it;
            }
            // This sends at once what deliver just queued when no rate is set, or the first due
            // slots when one is.
            releaseDueReports();
        }

        // onIdle runs once per round, after the events, with the lock released.
        if (! stopping)
            onIdle();
    }
}

// A short snapshot for the dump command: the name, whether the device is plugged, and how many
// hosts are connected.
juce::var VirtualHidDevice::stateAsJson() const
{
    auto* object = new juce::DynamicObject();
    std::lock_guard<std::mutex> guard (lock);
    object->setProperty ("name", juce::String (deviceName));
    object->setProperty ("plugged", plugged.load());
    object->setProperty ("connections", static_cast<int> (connections.size()));
    return juce::var (object);
}

juce::StringArray VirtualHidDevice::logSummary() const
{
    // Reports can be 2049 bytes long and thousands of them are kept: each line shows only the
    // first bytes after the report id.
    constexpr size_t headBytes = 16;
    juce::StringArray lines;

    // log() returns a copy taken under the lock, so describeReport works on that copy with the
    // lock released.
    for (const auto& entry : log())
    {
        juce::DynamicObject::Ptr report (new juce::DynamicObject());
        report->setProperty ("timeMs", entry.timeMs);
        report->setProperty ("from", entry.fromHost ? "host" : "device");
        // An empty entry reports id -1.
        report->setProperty ("id", entry.bytes.empty() ? -1 : (int) entry.bytes[0]);
        report->setProperty ("length", static_cast<int> (entry.length));

        if (entry.bytes.size() > 1)
            report->setProperty ("head", juce::String::toHexString (entry.bytes.data() + 1,
                                                                    (int) std::min (headBytes, entry.bytes.size() - 1), 0));
        describeReport (entry, *report);
        lines.add (juce::JSON::toString (juce::var (report.get()), true));
    }

    return lines;
}

// Handles "fault SPEC" and "rate N"; nullopt means the line is not one of these commands.
std::optional<juce::String> VirtualHidDevice::handleCommand (const juce::String& line)
{
    if (line.startsWith ("fault "))
        return applyFaultSpec (line.fromFirstOccurrenceOf (" ", false, false).trim()) ? "ok" : "bad fault";

    if (line.startsWith ("rate "))
    {
        const auto rate = line.fromFirstOccurrenceOf (" ", false, false).trim();
        // "rate 0" turns pacing off. Text other than 1 to 8 digits answers "bad rate" and leaves
        // the rate unchanged.
        if (! isSmallNumber (rate))
            return juce::String ("bad rate");
        setFixedRate (rate.getIntValue());
        return juce::String ("ok");
    }
    return std::nullopt;
}

// A spec that does not parse changes nothing and returns false.
bool VirtualHidDevice::applyFaultSpec (const juce::String& spec)
{
    if (auto fault = Fault::parse (spec))
    {
        injectFault (*fault);
        return true;
    }
    return false;
}
} // namespace sim
