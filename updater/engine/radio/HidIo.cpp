#include "engine/radio/HidIo.h"

#include <system_error>

namespace
{
// The platform's reads and writes cannot be cancelled, so the threads wait in short slices and
// look for the stop request between them.
constexpr int readSliceMs = 50;
constexpr int writeTimeoutMs = 250;
constexpr int errorPauseMs = 2000;
}

HidIo::HidIo (std::shared_ptr<platform::hid::Handle> handleToUse, std::function<void (HidIo&)> onReport,
              std::function<void (HidIo&)> onWritten)
    : handle (std::move (handleToUse)), reportReceived (std::move (onReport)), reportWritten (std::move (onWritten))
{
}

HidIo::~HidIo()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    wake.notify_all();
    if (reader.joinable())
        reader.join();
    if (writer.joinable())
        writer.join();
}

int HidIo::init()
{
    if (handle == nullptr)
        return noDevice;

    const auto& info = handle->info();
    inputReportLength = info.inputReportLength;
    outputReportLength = info.outputReportLength;
    inputReportId = info.inputReportId;
    outputReportId = info.outputReportId;
    if (inputReportLength < 2 || outputReportLength < 2)
        return invalidParameter;

    numInputBuffers = handle->setNumInputBuffers (10) ? handle->getNumInputBuffers() : 2;

    try
    {
        reader = std::thread ([this] { readLoop(); });
        writer = std::thread ([this] { writeLoop(); });
    }
    catch (const std::system_error& e)
    {
        return e.code().value();
    }
    return ok;
}

bool HidIo::waitForStop (int ms)
{
    std::unique_lock<std::mutex> guard (lock);
    return wake.wait_for (guard, std::chrono::milliseconds (ms), [this] { return stopping; });
}

void HidIo::readLoop()
{
    const auto length = static_cast<std::size_t> (inputReportLength);

    while (! waitForStop (0))
    {
        std::vector<std::uint8_t> report (length);
        std::size_t got = 0;
        const auto result = handle->read (report.data(), length, readSliceMs, &got);
        if (result == platform::hid::IoResult::timedOut)
            continue;

        // A failed read, or one that is not whole reports, is dropped; the device gets a pause.
        if (result != platform::hid::IoResult::done || got == 0 || length % got != 0)
        {
            if (waitForStop (errorPauseMs))
                return;
            continue;
        }

        report.resize (got);
        {
            std::lock_guard<std::mutex> guard (lock);
            received.push_back (std::move (report));
        }
        reportReceived (*this);
    }
}

void HidIo::writeLoop()
{
    for (;;)
    {
        std::vector<std::uint8_t> report;
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this] { return stopping || ! toWrite.empty(); });
            if (stopping)
                return;
            report = std::move (toWrite.front());
            toWrite.pop_front();
        }

        // Each report carries part of a frame the module is assembling: one it does not take in
        // time is offered again (after a pause when the write failed) until it is written or the
        // interface closes, never skipped.
        for (;;)
        {
            const auto result = handle->write (report.data(), report.size(), writeTimeoutMs);
            if (result == platform::hid::IoResult::done)
            {
                reportWritten (*this);
                break;
            }
            if (waitForStop (result == platform::hid::IoResult::failed ? errorPauseMs : 0))
                return;
        }
    }
}

int HidIo::inputReport (std::vector<std::uint8_t>& report)
{
    std::lock_guard<std::mutex> guard (lock);
    if (stopping)
        return noDevice;
    if (received.empty())
        return nothingQueued;

    report = std::move (received.front());
    received.pop_front();
    return received.empty() ? ok : moreData;
}

int HidIo::outputReport (std::vector<std::uint8_t> report)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (stopping || ! writer.joinable())
            return noDevice;
        toWrite.push_back (std::move (report));
    }
    wake.notify_all();
    return ok;
}
