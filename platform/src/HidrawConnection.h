#pragma once

// One open hidraw node: the handles on it and their duplicates share it. Not part of the public
// interface.

#include "platform/Hid.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::hid::detail
{
/** The kernel keeps 63 input reports per open node and drops newer ones when a reader falls
    behind; a real device does not wait for the host. A thread of its own reads the node without
    pause into a queue large enough for a whole stream, so a reader that stalls for a moment loses
    nothing (the Windows driver's buffer does the same there).

    Output reports go out at the length the descriptor declares for their id: the programs pad
    every report to the longest output report, as Windows wants, and hidraw would send that whole
    buffer to the device. */
class HidrawConnection
{
public:
    /** Reports queued before newer ones are dropped; a 10 s stereo sound streams in about 940. */
    static constexpr std::size_t maxQueuedReports = 4096;

    /** Takes fd (opened non-blocking) and starts reading it. outputLengths gives the length of each
        output report id, id byte included; inputNumbered tells whether input reports start with
        their id. */
    HidrawConnection (int fd, std::map<int, int> outputLengths, bool inputNumbered);
    ~HidrawConnection();

    HidrawConnection (const HidrawConnection&) = delete;
    HidrawConnection& operator= (const HidrawConnection&) = delete;

    IoResult write (const std::uint8_t* data, std::size_t length, int timeoutMs);
    IoResult read (std::uint8_t* buffer, std::size_t length, int timeoutMs, std::size_t* bytesRead);

private:
    void readWithoutPause();
    void takeWhatIsWaiting();

    const int fd;
    const int wakeFd;
    const std::map<int, int> outputLengths;
    const bool inputNumbered;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> queue;
    std::vector<std::uint8_t> readBuffer;
    bool gone = false;
    bool stopping = false;
    std::thread reader;
};
} // namespace platform::hid::detail
