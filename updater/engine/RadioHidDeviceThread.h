#pragma once

#include "engine/radio/GfApiTrace.h"
#include "engine/radio/GfFwu.h"
#include "engine/radio/GfWaitHost.h"
#include "engine/radio/GfWinHidDriver.h"
#include "engine/radio/OrvUpdater.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

class RadioDeviceManager;

/** The radio-module stack's event thread ("Radio HID Device Thread"). It installs the manager's
    hooks, starts the stack, and then waits on the events the HID driver registered (at most ten):
    for each one set it resets it and posts its callback to the message thread, where all other
    work of the stack runs. Asked to exit, it stops the stack and ends. It owns the stack's
    components. */
class RadioHidDeviceThread final : public juce::Thread, public GfWaitHost
{
public:
    static constexpr int maxWaitHandles = 10;

    explicit RadioHidDeviceThread (RadioDeviceManager& manager);
    ~RadioHidDeviceThread() override;

    void registerWaitHandle (GfEvent& event, std::function<void()> callback) override;
    void unregisterWaitHandle (GfEvent& event) override;

    GfFwu& getFwu() { return fwu; }
    GfWinHidDriver& getDriver() { return driver; }

private:
    void run() override;

    struct Handle
    {
        GfEvent* event;
        std::function<void()> callback;
    };

    // Shared with the calls posted to the message thread, which may run after the thread is gone:
    // a call finds its callback here, or nothing when the handle was unregistered meanwhile.
    struct Handles
    {
        std::mutex lock;
        std::vector<Handle> list;
    };

    RadioDeviceManager& owner;
    std::shared_ptr<Handles> handles = std::make_shared<Handles>();

    GfWinHidDriver driver { *this };
    GfApiTrace apiTrace;
    GfFwu fwu;
    OrvUpdater orvUpdater;

    JUCE_DECLARE_NON_COPYABLE (RadioHidDeviceThread)
};
