#pragma once

#include "platform/Hid.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/** Watches the HID interfaces for radio modules on a thread of its own: it treats every interface
    present at start as an arrival, then reports that the first enumeration is complete, then
    follows arrivals and removals. It opens only interfaces of usage page 0xFF58 and owns their
    handles until they leave or it stops. */
class HidNot
{
public:
    static constexpr std::uint16_t usagePage = 0xFF58;

    struct Event
    {
        enum Kind
        {
            removal = 0,
            arrival = 1,
            enumerationComplete = 2,
            error = 3
        };

        Kind kind = removal;
        int handleId = 0;
        std::shared_ptr<platform::hid::Handle> handle;   // arrivals
        std::uint16_t vendorId = 0, productId = 0, releaseNumber = 0;
        int errorCode = 0;
        std::string path;
    };

    /** onEvent runs on the watching thread, once per event, in order. */
    explicit HidNot (std::function<void (Event)> onEvent, int pollIntervalMs = 100);
    ~HidNot();

    HidNot (const HidNot&) = delete;
    HidNot& operator= (const HidNot&) = delete;

    /** Starts the thread; a system error code when it cannot be started, else 0. */
    int start();
    /** Stops the thread at once and drops every handle it holds. */
    void stop();

private:
    void run();
    void arrived (const platform::hid::InterfaceInfo& info);
    void removed (const std::string& path);

    struct Opened
    {
        int id;
        std::shared_ptr<platform::hid::Handle> handle;
    };

    std::function<void (Event)> report;
    const int pollMs;
    std::map<std::string, Opened> opened;   // by path; touched only on the watching thread
    int nextId = 1;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<platform::hid::InterfaceWatcher::Change, platform::hid::InterfaceInfo>> changes;
    bool stopping = false;
    std::thread thread;
};
