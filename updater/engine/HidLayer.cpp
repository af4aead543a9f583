#include "engine/HidLayer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
// Every interface that the last open call opened (plus the caller's own when it was still present).
// Only the HID device thread uses the layer, but a lock keeps the list sound if that ever changes.
std::mutex listLock;
std::vector<HidDeviceRecord> openHidDevices;

std::atomic<std::uint64_t> lastConnection { 0 };

constexpr int ioTimeoutMs = 2000;

// Reads and writes wait in short slices, so that a thread asked to exit stops waiting within one
// slice. A slice that times out has moved no report, so the next one simply tries again.
template <typename Transfer>
platform::hid::IoResult inSlices (int timeoutMs, Transfer transfer)
{
    using platform::hid::IoResult;
    constexpr int sliceMs = 50;

    const auto start = juce::Time::getMillisecondCounter();
    const int limit = juce::jlimit (0, ioTimeoutMs, timeoutMs);

    for (;;)
    {
        const int left = limit - static_cast<int> (juce::Time::getMillisecondCounter() - start);
        const auto result = transfer (juce::jlimit (0, sliceMs, left));

        if (result != IoResult::timedOut || left <= sliceMs || juce::Thread::currentThreadShouldExit())
            return result;
    }
}

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}
}

int openHidDevice (const std::string& matchText, HidDeviceRecord& record, bool open)
{
    const std::lock_guard<std::mutex> guard (listLock);

    std::vector<std::string> previousOrder;
    if (open)
    {
        for (const auto& r : openHidDevices)
            previousOrder.push_back (r.path);
        openHidDevices.clear();
    }

    int result = 0;
    std::uint64_t candidate = 0;

    for (const auto& info : platform::hid::enumerateInterfaces())
    {
        if (lowerCase (info.path).find (matchText) == std::string::npos)
            continue;

        if (info.path == record.path)
        {
            result = 2;
            if (open)
                openHidDevices.push_back (record);
            continue;
        }

        if (! open)
        {
            if (result != 2)
                result = 1;
            continue;
        }

        // An interface that cannot be opened (gone, or held elsewhere) is passed over.
        auto handle = platform::hid::open (info.path);
        if (handle == nullptr)
            continue;

        HidDeviceRecord opened;
        opened.path = info.path;
        opened.outputReportLength = handle->info().outputReportLength;
        opened.versionNumber = handle->info().versionNumber;
        opened.file = std::move (handle);
        opened.connection = ++lastConnection;

        if (candidate == 0)
            candidate = opened.connection;

        openHidDevices.push_back (std::move (opened));
        if (result != 2)
            result = 1;
    }

    if (! open)
        return result;

    // Interfaces that were listed before keep their previous order, ahead of the new ones.
    for (auto it = previousOrder.rbegin(); it != previousOrder.rend(); ++it)
    {
        const auto found = std::find_if (openHidDevices.begin(), openHidDevices.end(),
                                         [&] (const HidDeviceRecord& r) { return r.path == *it; });
        if (found != openHidDevices.end())
            std::rotate (openHidDevices.begin(), found, found + 1);
    }

    if (result != 2)
    {
        record.close();

        for (const auto& r : openHidDevices)
            if (candidate != 0 && r.connection == candidate)
                record = r;
    }

    return result;
}

void closeHidDevice (const HidDeviceRecord& record)
{
    if (record.connection == 0)
        return;

    const std::lock_guard<std::mutex> guard (listLock);
    const auto found = std::find_if (openHidDevices.begin(), openHidDevices.end(),
                                     [&] (const HidDeviceRecord& r) { return r.connection == record.connection; });
    if (found != openHidDevices.end())
        openHidDevices.erase (found);
}

std::vector<std::string> openHidDevicePaths()
{
    const std::lock_guard<std::mutex> guard (listLock);
    std::vector<std::string> paths;
    for (const auto& r : openHidDevices)
        paths.push_back (r.path);
    return paths;
}

bool writeReport (HidDeviceRecord& record, std::uint8_t reportId, const std::uint8_t* payload, std::uint16_t length)
{
    if (record.file == nullptr || record.outputReportLength <= 0)
        return false;

    // A payload that does not fit is refused rather than cut.
    if (static_cast<int> (length) > record.outputReportLength - 1)
        return false;

    // One buffer per thread, reused: a flash writes thousands of reports in a row.
    thread_local std::vector<std::uint8_t> report;
    report.assign (static_cast<size_t> (record.outputReportLength), 0);
    report[0] = reportId;
    if (length > 0)
        std::memcpy (report.data() + 1, payload, length);

    const auto result = inSlices (ioTimeoutMs, [&] (int sliceMs) {
        return record.file->write (report.data(), report.size(), sliceMs);
    });
    return result == platform::hid::IoResult::done;
}

platform::hid::IoResult readReply (HidDeviceRecord& record, std::uint8_t* out, int timeoutMs)
{
    using platform::hid::IoResult;

    if (record.file == nullptr)
        return IoResult::failed;

    std::uint8_t report[10] = {};
    const auto result = inSlices (timeoutMs, [&] (int sliceMs) {
        return record.file->read (report, sizeof (report), sliceMs);
    });

    if (result == IoResult::done)
        std::memcpy (out, report + 1, 9);

    return result;
}
