#pragma once

#include "platform/Hid.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** One opened radio-module interface: a reader thread that queues every input report and a writer
    thread that sends the queued output reports. Both end promptly when the object is closed. */
class HidIo
{
public:
    /** Result codes of init, inputReport and outputReport. */
    enum Code
    {
        ok = 0,
        noDevice = 6,
        invalidParameter = 87,
        moreData = 234,
        nothingQueued = 259
    };

    /** onReport runs on the reader thread after each report was queued; onWritten on the writer
        thread after the device took a report. */
    HidIo (std::shared_ptr<platform::hid::Handle> handle, std::function<void (HidIo&)> onReport,
           std::function<void (HidIo&)> onWritten);
    /** Closes: both threads are stopped and the queues freed; the handle stays with its owner. */
    ~HidIo();

    HidIo (const HidIo&) = delete;
    HidIo& operator= (const HidIo&) = delete;

    /** Reads the capabilities, asks for 10 input buffers and starts both threads. */
    int init();

    /** Takes the oldest received report: ok (the last one), moreData (others wait), nothingQueued,
        or noDevice once closed. */
    int inputReport (std::vector<std::uint8_t>& report);
    /** Queues one output report for the writer, which sends the reports in order and each of them
        whole: one that the device does not take is tried again until it does, or until close. */
    int outputReport (std::vector<std::uint8_t> report);

    int inputReportLength = 0, outputReportLength = 0;
    int inputReportId = 0, outputReportId = 0;
    int numInputBuffers = 0;

private:
    void readLoop();
    void writeLoop();
    /** Waits up to ms unless the object is closing; true when it is. */
    bool waitForStop (int ms);

    std::shared_ptr<platform::hid::Handle> handle;
    std::function<void (HidIo&)> reportReceived, reportWritten;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::vector<std::uint8_t>> received, toWrite;
    bool stopping = false;
    std::thread reader, writer;
};
