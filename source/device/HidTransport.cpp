#include "device/HidTransport.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
constexpr int reportBufferSize = 65536;
constexpr int ioTimeoutMs = 2000;

// Waits are cut into slices so that a thread asked to exit gives up within one slice instead of
// sitting out the whole 2000 ms.
constexpr int ioSliceMs = 25;

// Reports are staged per thread, so neither writing nor reading allocates and exchanges on
// different threads never share a buffer.
thread_local std::array<std::uint8_t, reportBufferSize> writeBuffer;
thread_local std::array<std::uint8_t, reportBufferSize> readBuffer;

// A write that could not go out at once, waiting for waitForOverlappedIo on the same thread.
thread_local int pendingWriteLength = 0;

std::mutex& openListLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<HidDeviceRecord>& openList()
{
    static std::vector<HidDeviceRecord> list;
    return list;
}

// Runs one read or write (io, given the milliseconds it may wait) until it is done or failed, at
// most timeoutMs. The time is handed out in slices so that a thread or job asked to stop gives up
// within one slice instead of sitting out the whole time.
template <typename Io>
platform::hid::IoResult runWithinTimeout (Io&& io, int timeoutMs = ioTimeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! isAskedToStop())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());

        if (left.count() <= 0)
            break;

        const auto result = io ((int) std::min<long long> (ioSliceMs, left.count()));

        if (result != platform::hid::IoResult::timedOut)
            return result;
    }

    return platform::hid::IoResult::timedOut;
}

// A probe is where a device that went away is first seen gone: the list's copies of the interfaces
// of this match text that are no longer present are closed then, not at the next open. On hidraw
// an open descriptor keeps a removed device's node, so the device would come back under another.
void closeEntriesOfGoneInterfaces (std::vector<HidDeviceRecord>& list, const std::string& matchText,
                                   const std::vector<platform::hid::InterfaceInfo>& present)
{
    const auto gone = [&] (const HidDeviceRecord& entry)
    {
        return platform::hid::pathMatches (entry.getPath(), matchText)
            && std::none_of (present.begin(), present.end(),
                             [&] (const platform::hid::InterfaceInfo& info) { return info.path == entry.getPath(); });
    };

    list.erase (std::remove_if (list.begin(), list.end(), gone), list.end());
}
} // namespace

int openHidDevice (const std::string& matchText, HidDeviceRecord& record, bool open)
{
    const std::lock_guard<std::mutex> guard (openListLock());
    auto& list = openList();

    // Opening rebuilds the list from scratch; the previous entries' order is restored at the end.
    std::vector<std::string> rememberedPaths;

    if (open)
    {
        for (auto& entry : list)
            rememberedPaths.push_back (entry.path);

        list.clear();
    }

    int result = hidNoMatch;
    HidDeviceRecord candidate;
    bool haveCandidate = false;

    // Only the interfaces whose lower-cased paths contain the match text are listed, so that a
    // probe does no more work than telling whether this one device is there.
    const auto present = platform::hid::enumerateInterfaces (matchText);

    for (auto& info : present)
    {
        if (info.path == record.path)
        {
            result = hidRecordMatches;

            if (open)
                list.push_back (record);

            continue;
        }

        if (! open)
        {
            if (result != hidRecordMatches)
                result = hidOtherMatch;

            continue;
        }

        auto handle = platform::hid::open (info.path);

        if (handle == nullptr)
            continue;

        HidDeviceRecord working;
        working.path = info.path;
        working.outputReportLength = handle->info().outputReportLength;
        working.inputReportLength = handle->info().inputReportLength;
        working.handle = std::move (handle);
        debugPrint ("report size %d", working.outputReportLength);

        list.push_back (working);

        if (! haveCandidate)
        {
            candidate = working;
            haveCandidate = true;
        }

        if (result != hidRecordMatches)
            result = hidOtherMatch;
    }

    if (! open)
    {
        closeEntriesOfGoneInterfaces (list, matchText, present);
        return result;
    }

    for (auto path = rememberedPaths.rbegin(); path != rememberedPaths.rend(); ++path)
    {
        auto found = std::find_if (list.begin(), list.end(),
                                   [&] (const HidDeviceRecord& entry) { return entry.path == *path; });

        if (found != list.end())
            std::rotate (list.begin(), found, found + 1);
    }

    if (result != hidRecordMatches)
    {
        if (haveCandidate)
        {
            record = candidate;
        }
        else
        {
            record.close();
        }
    }

    return result;
}

int openHidDevice (std::uint16_t vendorId, std::uint16_t productId, HidDeviceRecord& record, bool open)
{
    return openHidDevice (platform::hid::matchText (vendorId, productId), record, open);
}

std::vector<OpenHidDeviceEntry> listOpenHidDevices()
{
    const std::lock_guard<std::mutex> guard (openListLock());
    std::vector<OpenHidDeviceEntry> entries;

    for (auto& record : openList())
        entries.push_back ({ record.getPath(), record.getHandle() });

    return entries;
}

void closeAllHidDevices()
{
    const std::lock_guard<std::mutex> guard (openListLock());
    openList().clear();
}

void closeHidDevice (const platform::hid::Handle* handle)
{
    if (handle == nullptr)
        return;

    const std::lock_guard<std::mutex> guard (openListLock());
    auto& list = openList();

    // The list's entry holds a duplicate of the caller's handle, never the handle itself, so it is
    // found by the interface both are open on: the list holds one entry per interface path.
    const auto& path = handle->info().path;
    auto found = std::find_if (list.begin(), list.end(),
                               [&path] (const HidDeviceRecord& entry) { return entry.getPath() == path; });

    if (found != list.end())
        list.erase (found);
}

bool writeReport (HidDeviceRecord& record, std::uint8_t reportId, const std::uint8_t* payload,
                  std::uint16_t length)
{
    pendingWriteLength = 0;

    if (record.outputReportLength <= 0 || record.handle == nullptr)
        return false;

    const int reportLength = std::min (record.outputReportLength, reportBufferSize);
    const int payloadBytes = std::min ((int) length, reportLength - 1);

    writeBuffer[0] = reportId;
    std::memcpy (writeBuffer.data() + 1, payload, (size_t) payloadBytes);
    std::memset (writeBuffer.data() + 1 + payloadBytes, 0, (size_t) (reportLength - 1 - payloadBytes));

    switch (record.handle->write (writeBuffer.data(), (size_t) reportLength, 0))
    {
        case platform::hid::IoResult::done:
            return true;

        case platform::hid::IoResult::timedOut:
            pendingWriteLength = reportLength;
            break;

        case platform::hid::IoResult::failed:
            record.connectionLost = true;
            break;
    }

    return waitForOverlappedIo (record);
}

bool waitForOverlappedIo (HidDeviceRecord& record)
{
    const int length = pendingWriteLength;
    pendingWriteLength = 0;

    if (length == 0 || record.handle == nullptr)
        return false;

    const auto result = runWithinTimeout ([&] (int sliceMs)
    {
        return record.handle->write (writeBuffer.data(), (size_t) length, sliceMs);
    });

    if (result == platform::hid::IoResult::failed)
        record.connectionLost = true;

    return result == platform::hid::IoResult::done;
}

bool readReport (HidDeviceRecord& record, std::uint8_t* out, std::uint16_t length, std::uint8_t& reportId, int timeoutMs)
{
    if (record.handle == nullptr)
        return false;

    // An interface whose capabilities are unknown is read at the length the caller needs.
    const int reportLength = std::min (record.inputReportLength > 0 ? record.inputReportLength : length + 1,
                                       reportBufferSize);

    std::size_t received = 0;
    const auto result = runWithinTimeout ([&] (int sliceMs)
    {
        return record.handle->read (readBuffer.data(), (size_t) reportLength, sliceMs, &received);
    }, std::min (timeoutMs, ioTimeoutMs));

    if (result == platform::hid::IoResult::failed)
        record.connectionLost = true;

    if (result != platform::hid::IoResult::done || received == 0)
        return false;

    // A short report leaves the rest of out zero rather than stale.
    const auto available = std::min ((std::size_t) length, received - 1);
    reportId = readBuffer[0];
    std::memcpy (out, readBuffer.data() + 1, available);
    std::memset (out + available, 0, length - available);
    return true;
}

int drainInputReports (HidDeviceRecord& record, int maxReports)
{
    if (record.handle == nullptr)
        return 0;

    const int reportLength = std::min (record.inputReportLength > 0 ? record.inputReportLength : reportBufferSize,
                                       reportBufferSize);
    int dropped = 0;

    while (dropped < maxReports)
    {
        std::size_t received = 0;
        const auto result = record.handle->read (readBuffer.data(), (size_t) reportLength, 0, &received);

        if (result == platform::hid::IoResult::failed)
            record.connectionLost = true;

        if (result != platform::hid::IoResult::done)
            break;

        ++dropped;
    }

    return dropped;
}

bool isAskedToStop()
{
    if (juce::Thread::currentThreadShouldExit())
        return true;

    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

void debugPrint (const char* format, ...)
{
    char text[208];
    va_list args;
    va_start (args, format);
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);
}
