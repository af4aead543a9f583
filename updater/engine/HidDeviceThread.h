#pragma once

#include "engine/CFirmwareUpdater.h"
#include "engine/HidDeviceThreadListener.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The "HID Device Thread": every 100 ms it looks at the two USB identities of one product.

    In watch mode it reports each change of presence (the first turn always reports once) and
    connects to what it finds. In update mode it asks the running firmware to restart into its
    bootloader, waits for the bootloader (giving it 2000 ms to settle after a restart it asked for),
    runs the update once, restarts the product and ends. Every wait wakes when the thread is asked
    to exit. */
class HidDeviceThread : public juce::Thread
{
public:
    enum Mode
    {
        watchMode = 1,
        updateMode = 2
    };

    /** updater and progress are not owned and must outlive the thread. */
    HidDeviceThread (HidDeviceThreadListener& listener, CFirmwareUpdater& updater, std::atomic<int>& progress, Mode mode);
    ~HidDeviceThread() override;

    void run() override;

    static constexpr int turnIntervalMs = 100;
    static constexpr int bootloaderSettleMs = 2000;

private:
    void watchTurn();
    bool updateTurn();

    CFirmwareUpdater& updater;
    std::atomic<int>& progress;
    HidDeviceThreadListener& listener;
    const Mode mode;

    bool bootloaderSeen = false;
    bool firmwareSeen = false;
    bool reportedOnce = false;
    bool success = false;

    JUCE_DECLARE_NON_COPYABLE (HidDeviceThread)
};
