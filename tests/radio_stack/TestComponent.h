#pragma once

#include "engine/radio/GfDescriptor.h"
#include "engine/radio/GfRuntime.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace radiotest
{
/** A shared record of what the components were asked to do, in order. */
class CallLog
{
public:
    void add (std::string entry)
    {
        std::lock_guard<std::mutex> guard (lock);
        entries.push_back (std::move (entry));
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> guard (lock);
        return std::exchange (entries, {});
    }

private:
    std::mutex lock;
    std::vector<std::string> entries;
};

/** A component that notes its start, stop and status calls and answers its start as told. */
class TestComponent : public GfDescriptor
{
public:
    TestComponent (CallLog& logToUse, std::string name, int priority, std::string base = gfComponentBaseName)
        : GfDescriptor (std::move (base), std::move (name), priority), log (logToUse)
    {
    }

    std::uint8_t startResult = RSS_SUCCESS;
    std::vector<Subscription> subscribed;

    void init() override { log.add ("init " + className); }
    void exit() override { log.add ("exit " + className); }
    std::uint8_t start() override
    {
        log.add ("start " + className);
        return startResult;
    }
    void stop() override { log.add ("stop " + className); }
    void statusHook (std::uint8_t status) override { log.add ("status " + className + " " + gfStatusName (status)); }
    std::vector<Subscription> subscriptions() override { return subscribed; }

private:
    CallLog& log;
};

/** A driver that keeps what it is asked to send. */
class TestDriver : public GfDescriptor
{
public:
    explicit TestDriver (CallLog& logToUse) : GfDescriptor (gfDriverBaseName, "TestDriver", 0), log (logToUse) {}

    std::vector<std::vector<std::uint8_t>> sent;

    void init() override { log.add ("init " + className); }
    void exit() override { log.add ("exit " + className); }
    bool send (const GfMail& mail) override
    {
        sent.push_back (mail.frame);
        return true;
    }

private:
    CallLog& log;
};
} // namespace radiotest
