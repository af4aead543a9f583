/*
 * Drives the host-side HID API against devices on a virtual bus: simulated echo devices and
 * hand-made sockets are plugged into a bus folder, then found with enumerateInterfaces, opened by
 * socket path and exchanged reports with. Each test gets its own VirtualBus fixture and plugs its
 * own devices. Timing is measured on a steady clock through msSince, with lower bounds that show a
 * wait happened and wide upper bounds that only rule out waiting a whole timeout. Coverage
 * includes descriptor fields and strings, byte-exact round trips, delivery to every handle,
 * timeouts, unplugging, how long kept enumerations and parsed descriptors are trusted, a full
 * write queue, injected faults, the watcher and spellings of the bus folder.
 */
#include "platform/Hid.h"
#include "platform/VendorId.h"
#include "sim/EchoDevice.h"
#include "support/HandMadeInterface.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace platform::hid;
using Clock = std::chrono::steady_clock;

namespace
{
// Counts whole milliseconds, truncated toward zero, so a wait of 49.9 ms reads as 49. The timeout
// test allows one millisecond under each timeout for this.
long long msSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

// Keeps enumerateInterfaces' order; some tests compare this list to an expected vector, so the
// order is part of what they check.
std::vector<std::string> presentPaths()
{
    std::vector<std::string> paths;
    for (const auto& info : enumerateInterfaces())
        paths.push_back (info.path);
    return paths;
}

// Enumerates afresh on each call, so the answer reflects whatever enumerateInterfaces keeps
// between calls.
bool isPresent (const std::string& path)
{
    const auto paths = presentPaths();
    return std::find (paths.begin(), paths.end(), path) != paths.end();
}

// The first byte is the report id and the rest are fill. For example, report (4, 2) is 4 followed
// by 64 bytes of 2, 65 in all. The length must be at least 1, or bytes[0] is out of range.
std::vector<std::uint8_t> report (std::uint8_t id, std::uint8_t fill, size_t length = 65)
{
    std::vector<std::uint8_t> bytes (length, fill);
    bytes[0] = id;
    return bytes;
}

// gtest builds a new fixture for each test, so each test has its own PrivateBus, destroyed when
// the test ends.
struct VirtualBus : ::testing::Test
{
    testsupport::PrivateBus bus;
};
} // namespace

TEST_F (VirtualBus, EnumeratesDescriptorFieldsAndStrings)
{
    // Product id 0x0011 and a report length of 2049; the checks below read 2049 back as both the
    // input and the output length.
    sim::EchoDevice device (0x0011, 2049);
    ASSERT_TRUE (device.plug());

    const auto all = enumerateInterfaces();
    // Found by its socket path, since interfaces on this bus are listed under their socket paths.
    const auto it = std::find_if (all.begin(), all.end(), [&] (auto& i) { return i.path == device.socketPath(); });
    ASSERT_NE (it, all.end());
    // The path also carries the match text for vantVendorId and 0x0011, which is what filtering by
    // text relies on.
    EXPECT_NE (it->path.find (matchText (platform::vantVendorId, 0x0011)), std::string::npos);
    // The vendor id read from the descriptor must be 0x2F3A; the last test sees the same id
    // lower-cased as vid_2f3a in a socket name.
    EXPECT_EQ (it->vendorId, 0x2F3A);
    EXPECT_EQ (it->productId, 0x0011);
    EXPECT_EQ (it->versionNumber, 0x0100);
    EXPECT_EQ (it->inputReportLength, 2049);
    EXPECT_EQ (it->outputReportLength, 2049);

    auto handle = open (it->path);
    ASSERT_NE (handle, nullptr);
    EXPECT_EQ (handle->info().outputReportLength, 2049);
    EXPECT_EQ (handle->manufacturerString(), std::optional<std::string> ("Vant"));
    EXPECT_EQ (handle->serialNumberString(), std::nullopt); // missing string: the query fails
    EXPECT_EQ (handle->indexedString (3), std::nullopt);
    // The device starts with 32 input buffers, and the count can be raised to 64.
    EXPECT_EQ (handle->getNumInputBuffers(), 32);
    EXPECT_TRUE (handle->setNumInputBuffers (64));
    EXPECT_EQ (handle->getNumInputBuffers(), 64);
    EXPECT_FALSE (handle->setNumInputBuffers (0));
}

TEST_F (VirtualBus, ReportRoundTripIsByteForByte)
{
    sim::EchoDevice device (0x0011, 2049);
    ASSERT_TRUE (device.plug());
    auto handle = open (device.socketPath());
    ASSERT_NE (handle, nullptr);

    // i * 7 + 5 wraps modulo 256, so neighbouring bytes differ and a shifted or dropped byte
    // breaks the comparison. For example, index 1 gives 12 and index 40 gives 285 - 256 = 29. Byte
    // 0 is then set to report id 5.
    std::vector<std::uint8_t> out (2049);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t> (i * 7 + 5);
    out[0] = 5;

    // A report has at least its id: an empty one is refused, as hidraw refuses it.
    EXPECT_EQ (handle->write (out.data(), 0, 2000), IoResult::failed);
    ASSERT_EQ (handle->write (out.data(), out.size(), 2000), IoResult::done);

    // The buffer is larger than the report, so `got` shows the report's own length instead of
    // being capped by the buffer size.
    std::vector<std::uint8_t> in (4096);
    std::size_t got = 0;
    ASSERT_EQ (handle->read (in.data(), in.size(), 2000, &got), IoResult::done);
    ASSERT_EQ (got, out.size());
    EXPECT_TRUE (std::equal (out.begin(), out.end(), in.begin()));

    // The device logs each report; its first entry must be the host's write, byte for byte
    // including the id.
    const auto log = device.log();
    ASSERT_GE (log.size(), 1u);
    EXPECT_TRUE (log.front().fromHost);
    EXPECT_EQ (log.front().bytes, out);
}

TEST_F (VirtualBus, DumpIsTheStateAndTheLogIsOneShortLinePerReport)
{
    sim::EchoDevice device (0x0011, 2049);
    ASSERT_TRUE (device.plug());
    auto handle = open (device.socketPath());
    ASSERT_NE (handle, nullptr);

    // Id 3 followed by 2048 bytes of 0xAB.
    const auto out = report (3, 0xAB, 2049);
    ASSERT_EQ (handle->write (out.data(), out.size(), 2000), IoResult::done);
    std::vector<std::uint8_t> in (4096);
    std::size_t got = 0;
    ASSERT_EQ (handle->read (in.data(), in.size(), 2000, &got), IoResult::done);

    // With true, JUCE renders the JSON on one line. The state must stay short: under 200
    // characters with one connection open.
    const auto state = juce::JSON::toString (device.stateAsJson(), true);
    EXPECT_EQ (device.stateAsJson()["connections"], juce::var (1));
    EXPECT_LT (state.length(), 200) << state;

    // Two lines: the host's write and then the echoed report. head is sixteen 0xAB bytes as
    // lower-case hex, 32 characters, and it does not include id 3.
    const auto lines = device.logSummary();
    ASSERT_EQ (lines.size(), 2);
    for (const auto& line : lines)
    {
        EXPECT_LT (line.length(), 200) << line;
        const auto entry = juce::JSON::parse (line);
        EXPECT_EQ (entry["id"], juce::var (3));
        EXPECT_EQ (entry["length"], juce::var (2049));
        EXPECT_EQ (entry["head"], juce::var (juce::String::repeatedString ("ab", 16)));
    }
    EXPECT_EQ (juce::JSON::parse (lines[0])["from"], juce::var ("host"));
    EXPECT_EQ (juce::JSON::parse (lines[1])["from"], juce::var ("device"));
}

TEST_F (VirtualBus, InputReportsReachEveryHandleInOrder)
{
    sim::EchoDevice device;
    ASSERT_TRUE (device.plug());
    auto first = open (device.socketPath());
    auto second = open (device.socketPath());
    ASSERT_TRUE (first && second);

    // Wait until the device has accepted both connections, then send.
    for (int i = 0; i < 100 && device.connectionCount() < 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // The poll above gives up after 100 × 5 ms = 500 ms, so a connection that is never accepted
    // fails this assert instead of hanging the test.
    ASSERT_EQ (device.connectionCount(), 2);

    // Five reports, all with id 4 and filled with 1 to 5. Each handle must then read all five, in
    // sending order, so the device sends a copy to every connection rather than sharing them out.
    for (std::uint8_t n = 1; n <= 5; ++n)
        device.sendInputReport (report (4, n));

    for (auto* handle : { first.get(), second.get() })
    {
        for (std::uint8_t n = 1; n <= 5; ++n)
        {
            std::uint8_t in[65] {};
            ASSERT_EQ (handle->read (in, sizeof (in), 1000), IoResult::done);
            EXPECT_EQ (in[0], 4);
            EXPECT_EQ (in[1], n);
        }
    }
}

TEST_F (VirtualBus, DuplicateSharesTheConnection)
{
    sim::EchoDevice device;
    ASSERT_TRUE (device.plug());
    auto original = open (device.socketPath());
    ASSERT_NE (original, nullptr);
    // The duplicate opens no connection of its own: the device still counts one.
    auto copy = original->duplicate();
    ASSERT_NE (copy, nullptr);

    for (int i = 0; i < 100 && device.connectionCount() < 1; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (device.connectionCount(), 1);

    // One report, read through one handle, is not seen through the other.
    device.sendInputReport (report (4, 9));
    std::uint8_t in[65] {};
    ASSERT_EQ (copy->read (in, sizeof (in), 1000), IoResult::done);
    // The only report was taken through the copy, so the original has nothing to read and 100 ms
    // is enough to show it.
    EXPECT_EQ (original->read (in, sizeof (in), 100), IoResult::timedOut);

    // Closing the original leaves the copy working.
    original.reset();
    const auto out = report (5, 1);
    // The echo device sends the write back, so the copy reads a report after the original is
    // closed.
    ASSERT_EQ (copy->write (out.data(), out.size(), 1000), IoResult::done);
    EXPECT_EQ (copy->read (in, sizeof (in), 1000), IoResult::done);
}

TEST_F (VirtualBus, ReadWithNothingQueuedTimesOutOnTime)
{
    sim::EchoDevice device;
    ASSERT_TRUE (device.plug());
    auto handle = open (device.socketPath());
    ASSERT_NE (handle, nullptr);

    // A zero timeout must return timedOut without blocking. For 50 the elapsed time must be at
    // least 49 ms and under 5050 ms.
    for (int timeout : { 0, 50, 300 })
    {
        std::uint8_t in[65];
        const auto start = Clock::now();
        EXPECT_EQ (handle->read (in, sizeof (in), timeout), IoResult::timedOut);
        // Never early (whole milliseconds on the stand-in's clock), and back by itself once its
        // time is up: the upper bound only tells that from a read that waits on for a report that
        // never comes, so it leaves a busy machine seconds of room.
        const auto elapsed = msSince (start);
        EXPECT_GE (elapsed, timeout - 1);
        EXPECT_LT (elapsed, timeout + 5000);
    }
}

TEST_F (VirtualBus, UnplugFailsPendingAndLaterIoAtOnce)
{
    sim::EchoDevice device;
    ASSERT_TRUE (device.plug());
    const auto path = device.socketPath();
    auto handle = open (path);
    ASSERT_NE (handle, nullptr);

    // A report still queued does not keep a vanished device alive.
    device.sendInputReport (report (4, 1));

    // Waits long enough that failing at once and waiting one out are seconds apart on any machine:
    // a wait takes its whole time, so anything shorter shows that none was waited out.
    constexpr int longWaitMs = 20000;

    // The read starts about 150 ms into the task, after the main thread unplugs at about 100 ms,
    // while the queued report is still unread. It must still fail. The elapsed time includes the
    // task's 100 ms sleep and must stay well under the 20 s timeout.
    auto pending = std::async (std::launch::async, [&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        std::uint8_t in[65];
        const auto start = Clock::now();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto result = handle->read (in, sizeof (in), longWaitMs);
        return std::make_pair (result, msSince (start));
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    device.unplug();
    const auto [result, elapsed] = pending.get();
    EXPECT_EQ (result, IoResult::failed);
    EXPECT_LT (elapsed, longWaitMs) << "failed at the unplug, not at the end of its wait";

    std::uint8_t in[65] {};
    auto start = Clock::now();
    // Once the device is gone, the read and the write each fail at once: together they take less
    // than one of their 20 s timeouts.
    EXPECT_EQ (handle->read (in, sizeof (in), longWaitMs), IoResult::failed);
    EXPECT_EQ (handle->write (in, sizeof (in), longWaitMs), IoResult::failed);
    EXPECT_LT (msSince (start), longWaitMs) << "neither waited";

    // The vanished socket is no longer listed, and opening it fails with an error text set.
    EXPECT_FALSE (isPresent (path));
    EXPECT_EQ (open (path), nullptr);
    EXPECT_FALSE (lastOpenError().empty());

    // Plugged again under the same name, it is found and works again.
    ASSERT_TRUE (device.plug());
    EXPECT_TRUE (isPresent (path));
    auto again = open (path);
    ASSERT_NE (again, nullptr);
    // The echo device sends the write back, so the new handle reads it.
    ASSERT_EQ (again->write (in, sizeof (in), 1000), IoResult::done);
    EXPECT_EQ (again->read (in, sizeof (in), 1000), IoResult::done);
}

TEST_F (VirtualBus, EnumeratingByMatchTextListsOnlyTheMatchingInterfaces)
{
    // Three devices with product ids 0x0011, 0x0019 and 0x0100; only the second may match the
    // 0x0019 text.
    sim::EchoDevice console (0x0011), second (0x0019), other (0x0100);
    for (auto* device : { &console, &second, &other })
        ASSERT_TRUE (device->plug());

    auto pathsMatching = [] (const std::string& text)
    {
        std::vector<std::string> paths;
        for (const auto& info : enumerateInterfaces (text))
            paths.push_back (info.path);
        return paths;
    };

    // The text is looked for in the lower-cased path, as the programs match it.
    EXPECT_EQ (pathsMatching (matchText (platform::vantVendorId, 0x0019)), std::vector<std::string> { second.socketPath() });
    // The upper-case spelling therefore matches nothing, even though 0x0019 is plugged.
    EXPECT_EQ (pathsMatching ("PID_0019"), std::vector<std::string> {});
    // A product id that no device has gives an empty list, not an error.
    EXPECT_EQ (pathsMatching (matchText (platform::vantVendorId, 0x0042)), std::vector<std::string> {});
    // Empty text matches every path, so filtering gives the same list, in the same order, as
    // unfiltered enumeration.
    EXPECT_EQ (pathsMatching (""), presentPaths());
    EXPECT_EQ (presentPaths().size(), 3u);
}

TEST_F (VirtualBus, ADescriptorChangedInPlaceIsReadAgain)
{
    sim::EchoDevice device (0x0011);
    ASSERT_TRUE (device.plug());
    const auto jsonPath = device.descriptorPath();

    auto productIds = [&]
    {
        std::vector<int> ids;
        for (const auto& info : enumerateInterfaces())
            ids.push_back (info.productId);
        return ids;
    };

    // Old enough that its parsed form is kept between enumerations.
    std::this_thread::sleep_for (std::chrono::milliseconds (2100));
    // The first enumeration after the wait reads 0x0011 from the descriptor file.
    EXPECT_EQ (productIds(), std::vector<int> { 0x0011 });

    // The same size and modification time, as a coarse clock or a copy that keeps times gives it:
    // only the change time tells.
    struct stat before {};
    ASSERT_EQ (::stat (jsonPath.c_str(), &before), 0);
    std::string text;
    std::getline (std::ifstream (jsonPath), text, '\0');
    // 0x0011 is 17 in decimal, so the JSON holds the product id as the digits 17. Swapping them
    // for 18 keeps the file the same size.
    const auto at = text.find ("17", text.find ("\"productId\""));
    ASSERT_NE (at, std::string::npos);
    text.replace (at, 2, "18");
    // Opening with in | out does not truncate, so the same-length text overwrites the file in
    // place and its size stays the same.
    std::ofstream (jsonPath, std::ios::in | std::ios::out) << text;
    const timespec times[] = { before.st_atim, before.st_mtim };
    // Puts back the access and modification times from before the edit. utimensat updates the
    // change time itself, so only st_ctime differs from before.
    ASSERT_EQ (::utimensat (AT_FDCWD, jsonPath.c_str(), times, 0), 0);

    // Despite the same size and modification time, the new id 18 is read.
    EXPECT_EQ (productIds(), std::vector<int> { 18 });

    // Replaced by a new file, as devices write their descriptors.
    const auto replacement = jsonPath + ".new";
    std::filesystem::copy_file (jsonPath, replacement);
    text.replace (at, 2, "19");
    std::ofstream (replacement) << text;
    // The rename puts a different file under the same name, the way devices write their
    // descriptors.
    std::filesystem::rename (replacement, jsonPath);

    EXPECT_EQ (productIds(), std::vector<int> { 19 });
}

// Enumerations are kept between file events; a socket starting or ceasing to listen makes none.
TEST_F (VirtualBus, KeptEnumerationsNeverHideAChange)
{
    // Product id 0x0077, bound in the bus folder but not yet listening.
    testsupport::HandMadeInterface made (bus.path(), 0x0077);
    ASSERT_TRUE (made.isBound());
    // Filters by this interface's match text, so other entries on the bus cannot affect the
    // answer.
    auto present = [&] { return ! enumerateInterfaces (made.matchText()).empty(); };

    // Between bind and listen, as every device starts: absent, and present the moment it listens.
    EXPECT_FALSE (present());
    ASSERT_TRUE (made.listen());
    EXPECT_TRUE (present());
    // Asking twice checks that a kept enumeration still shows the interface.
    EXPECT_TRUE (present());

    // A device process that dies leaves its files behind.
    made.close();
    const auto start = Clock::now();
    // The interface must vanish, and msSince checks it did within 2500 ms, whatever waitUntil
    // allows.
    EXPECT_TRUE (testsupport::waitUntil ([&] { return ! present(); }, 10000, 20));
    EXPECT_LT (msSince (start), 2500) << "a kept list is trusted for a second at most";

    // A bus folder that appears after the first look: its devices are there at once.
    const auto later = bus.path() + "/later";
    ::setenv ("VANT_HID_BUS", later.c_str(), 1);
    const auto echoMatch = matchText (platform::vantVendorId, 0x0011);
    EXPECT_TRUE (enumerateInterfaces (echoMatch).empty());
    sim::EchoDevice device (0x0011);
    ASSERT_TRUE (device.plug());
    // The device plugged into the new folder is listed on the very next enumeration.
    EXPECT_EQ (enumerateInterfaces (echoMatch).size(), 1u);
}

TEST_F (VirtualBus, AWriteToAFullQueueWaitsForRoom)
{
    testsupport::HandMadeInterface made (bus.path(), 0x0077);
    ASSERT_TRUE (made.listen());
    auto handle = open (made.socketPath());
    ASSERT_NE (handle, nullptr);
    // Accepting the connection by hand gives the test the device's end, which nothing reads until
    // the queue is full.
    const int device = ::accept (made.socket(), nullptr, nullptr);
    ASSERT_GE (device, 0);
    // A two-second receive timeout on the device's end ends the reader loop below if a message
    // never comes.
    const timeval readLimit { 2, 0 };
    ::setsockopt (device, SOL_SOCKET, SO_RCVTIMEO, &readLimit, sizeof (readLimit));

    // The device reads nothing until the queue is full.
    const auto out = report (0, 7);
    int queued = 0;
    // Writes with a zero timeout until one does not complete, and counts the writes that did. The
    // limit of 100000 stops the loop if the queue never fills.
    while (handle->write (out.data(), out.size(), 0) == IoResult::done)
        ASSERT_LT (++queued, 100000);
    EXPECT_EQ (handle->write (out.data(), out.size(), 50), IoResult::timedOut);

    // Then it reads them all, and the report that waited for room.
    const auto start = Clock::now();
    // The reader sleeps 100 ms before draining, so the write below stays blocked at least that
    // long. It then receives 65-byte messages until one is short, times out, or it has queued + 1.
    auto reader = std::async (std::launch::async, [&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        int got = 0;
        std::uint8_t in[65];
        while (got <= queued && ::recv (device, in, sizeof (in), 0) == (ssize_t) sizeof (in))
            ++got;
        return got;
    });

    EXPECT_EQ (handle->write (out.data(), out.size(), 2000), IoResult::done);
    // Only a write that waited for room takes 50 ms or more.
    EXPECT_GE (msSince (start), 50);
    // queued + 1: every queued report plus the one that waited for room.
    EXPECT_EQ (reader.get(), queued + 1);
    ::close (device);
}

TEST_F (VirtualBus, TwoInterfacesOfOneDeviceAreBothEnumerated)
{
    // Same product id and report length, differing only in the third argument; both interfaces
    // must be listed.
    sim::EchoDevice first (0x0011, 65, 0);
    sim::EchoDevice second (0x0011, 65, 1);
    ASSERT_TRUE (first.plug());
    ASSERT_TRUE (second.plug());

    int matches = 0;
    for (const auto& info : enumerateInterfaces())
        if (info.path.find (matchText (platform::vantVendorId, 0x0011)) != std::string::npos)
            ++matches;
    EXPECT_EQ (matches, 2);
}

TEST_F (VirtualBus, BadOrStaleEntriesAreAbsent)
{
    const auto& folder = bus.path();
    auto write = [&] (const std::string& name, const std::string& text) {
        std::ofstream (folder + "/" + name) << text;
    };

    sim::EchoDevice good (0x0011);
    ASSERT_TRUE (good.plug());
    // The good device's descriptor JSON; the truncated and altered cases below are built from it.
    const std::string json = juce::JSON::toString (good.descriptor().toJson()).toStdString();

    // A socket that nobody listens on any more, beside a good descriptor.
    testsupport::HandMadeInterface stale (folder, 0x0001);
    ASSERT_TRUE (stale.isBound());
    // Closed after binding, which leaves a socket file with no listener.
    stale.close();

    // Listening devices whose descriptors are wrong in each way.
    struct Case
    {
        const char* what;
        std::optional<std::string> descriptor;
        bool pipe = false;
    };
    // Each broken entry must be skipped without blocking. A FIFO opened for reading blocks until
    // something opens it for writing, so reading it as a descriptor could hang.
    const Case cases[] = {
        { "missing", std::nullopt },
        { "a pipe that nobody writes", std::nullopt, true },
        { "nested deeper than any descriptor", "{\"indexedStrings\":" + std::string (1000000, '[') },
        { "truncated", json.substr (0, json.size() / 2) },
        { "not JSON", "\x01\x02 not json" },
        { "lacks a field", juce::JSON::toString ([&] {
              auto v = good.descriptor().toJson();
              v.getDynamicObject()->removeProperty ("outputReportLength");
              return v;
          }()).toStdString() },
        { "a field of the wrong type", juce::JSON::toString ([&] {
              auto v = good.descriptor().toJson();
              v.getDynamicObject()->setProperty ("productId", "seventeen");
              return v;
          }()).toStdString() },
    };

    std::vector<std::unique_ptr<sim::EchoDevice>> broken;
    // Product ids from 0x0100 upward, one per case, so every broken device has its own name.
    std::uint16_t pid = 0x0100;
    for (const auto& c : cases)
    {
        broken.push_back (std::make_unique<sim::EchoDevice> (pid++));
        ASSERT_TRUE (broken.back()->plug());
        const auto jsonPath = broken.back()->descriptorPath();
        // The descriptor the device wrote is removed, then either replaced with the case's text
        // under the device's name plus .json, replaced with a FIFO at the same path, or left
        // missing.
        std::filesystem::remove (jsonPath);
        if (c.descriptor)
            write (broken.back()->name() + ".json", *c.descriptor);
        else if (c.pipe)
        {
            ASSERT_EQ (::mkfifo (jsonPath.c_str(), 0600), 0);
        }
    }

    const auto start = Clock::now();
    // Checks the time as well as the result: listing must neither wait on the FIFO nor list any
    // broken device.
    const auto paths = presentPaths();
    EXPECT_LT (msSince (start), 2500) << "no broken entry is waited on";
    ASSERT_EQ (paths.size(), 1u) << "only the good device is present";
    EXPECT_EQ (paths.front(), good.socketPath());

    // Opening fails too, not only enumeration.
    for (const auto& device : broken)
        EXPECT_EQ (open (device->socketPath()), nullptr);
}

TEST_F (VirtualBus, DeviceFaultsShapeWhatTheHostReads)
{
    sim::EchoDevice device;
    ASSERT_TRUE (device.plug());
    auto handle = open (device.socketPath());
    ASSERT_NE (handle, nullptr);
    for (int i = 0; i < 100 && device.connectionCount() < 1; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    std::uint8_t in[65];
    auto readId = [&] (int timeout) {
        // Packs the id and the first data byte: report (4, 2) reads as 4 * 256 + 2 = 1026, and any
        // result other than done gives -1.
        return handle->read (in, sizeof (in), timeout) == IoResult::done ? int (in[0]) * 256 + in[1] : -1;
    };

    // A dropped report never arrives, so the 100 ms read finds nothing.
    device.sendInputReport (report (4, 1), *sim::Fault::parse ("drop"));
    EXPECT_EQ (readId (100), -1);

    // A duplicated report is read twice.
    device.sendInputReport (report (4, 2), *sim::Fault::parse ("duplicate"));
    EXPECT_EQ (readId (500), 4 * 256 + 2);
    EXPECT_EQ (readId (500), 4 * 256 + 2);

    // The stray report comes before the next real one and reads as id 6 with a zero byte after it.
    device.injectFault (*sim::Fault::parse ("stray:6"));
    device.sendInputReport (report (4, 3));
    EXPECT_EQ (readId (500), 6 * 256 + 0);
    EXPECT_EQ (readId (500), 4 * 256 + 3);

    const auto start = Clock::now();
    device.sendInputReport (report (4, 4), *sim::Fault::parse ("delay:200"));
    EXPECT_EQ (readId (1000), 4 * 256 + 4);
    // The delayed report arrives after about 200 ms; 190 leaves room for clock rounding.
    EXPECT_GE (msSince (start), 190);

    // Rejected: empty or unknown text, a delay with no value or a non-numeric one, numbers too
    // large (300 is more than one byte can hold, and 4294967297 is 2^32 + 1), and drop with a
    // value.
    for (const char* bad : { "", "explode", "delay:", "delay:x", "delay:99999999999", "stray:300", "stray:4294967297",
                             "drop:1" })
        EXPECT_FALSE (sim::Fault::parse (bad).has_value()) << bad;
}

TEST_F (VirtualBus, WatcherReportsArrivalAndRemovalOnceEachInOrder)
{
    // The callback can run on a thread other than the test's, so seen and times are only touched
    // under this lock.
    std::mutex lock;
    std::vector<std::pair<InterfaceWatcher::Change, std::string>> seen;
    std::vector<long long> times;
    auto start = Clock::now();

    sim::EchoDevice device;
    // The watcher is created before the device is plugged, so the arrival is a change it can see.
    InterfaceWatcher watcher ([&] (InterfaceWatcher::Change change, const InterfaceInfo& info) {
        std::lock_guard<std::mutex> guard (lock);
        seen.emplace_back (change, info.path);
        times.push_back (msSince (start));
    });

    // Polls up to 2000 × 5 ms = 10 s and returns quietly when time runs out, leaving the asserts
    // below to report what is missing.
    auto waitForEvents = [&] (size_t count) {
        for (int i = 0; i < 2000; ++i)
        {
            {
                std::lock_guard<std::mutex> guard (lock);
                if (seen.size() >= count)
                    return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    };

    // Restarts the clock now that the watcher exists, so times run from just before the plug.
    start = Clock::now();
    ASSERT_TRUE (device.plug());
    waitForEvents (1);
    const auto unplugAt = Clock::now();
    device.unplug();
    waitForEvents (2);
    std::this_thread::sleep_for (std::chrono::milliseconds (300)); // nothing more may come

    // Held until the test ends, so any late callback waits instead of changing the vectors during
    // the checks.
    std::lock_guard<std::mutex> guard (lock);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0].first, InterfaceWatcher::Change::arrived);
    EXPECT_EQ (seen[1].first, InterfaceWatcher::Change::removed);
    EXPECT_EQ (seen[0].second, device.socketPath());
    EXPECT_EQ (seen[1].second, device.socketPath());
    // The watcher looks every 100 ms: each change is told within a few of its looks.
    EXPECT_LT (times[0], 2500);
    // The removal is timed from the unplug, not from the start.
    EXPECT_LT (times[1] - std::chrono::duration_cast<std::chrono::milliseconds> (unplugAt - start).count(), 2500);
}

TEST_F (VirtualBus, EverySpellingOfTheBusFolderGivesTheSameAbsolutePaths)
{
    // A trailing separator, a doubled one, or a path relative to the working folder, given to the
    // host and the device (the environment) or to the device alone (as vant-devsim --bus takes it).
    const auto relative = std::filesystem::relative (bus.path()).string();
    // A trailing slash, a doubled slash ending in a dot, and a path relative to the working
    // folder. Each must resolve to bus.path().
    for (const auto& spelling : { bus.path() + "/", bus.path() + "//.", relative })
    {
        SCOPED_TRACE (spelling);
        ::setenv ("VANT_HID_BUS", spelling.c_str(), 1);
        EXPECT_EQ (virtualBusFolder(), bus.path());

        sim::EchoDevice fromEnvironment (0x0011);
        sim::EchoDevice fromOption (0x0012);
        // This device is given the spelling directly instead of reading it from the environment.
        fromOption.setBusFolder (spelling);
        ASSERT_TRUE (fromEnvironment.plug());
        ASSERT_TRUE (fromOption.plug());

        // The expected socket path is the absolute folder, the device's name and .sock.
        const auto socketPath = [&] (const sim::VirtualHidDevice& d) { return bus.path() + "/" + d.name() + ".sock"; };
        const std::vector<std::string> expected { socketPath (fromEnvironment), socketPath (fromOption) };
        // Both devices are listed under the absolute folder, in the order they were plugged.
        EXPECT_EQ (presentPaths(), expected);
        EXPECT_NE (open (socketPath (fromOption)), nullptr);
    }
    ::setenv ("VANT_HID_BUS", bus.path().c_str(), 1);

    // A device of another make may bind its socket under any spelling of the folder.
    testsupport::HandMadeInterface spelled (bus.path() + "/./", 0x0013);
    ASSERT_TRUE (spelled.listen());
    // The interface's own path keeps the spelling it was bound under, including the dot and
    // doubled slash.
    EXPECT_EQ (spelled.socketPath(), bus.path() + "/.//vid_2f3a&pid_0013.sock");
    // Enumeration lists the same socket under the normalized absolute folder.
    EXPECT_EQ (presentPaths(), std::vector<std::string> { bus.path() + "/vid_2f3a&pid_0013.sock" });
}
