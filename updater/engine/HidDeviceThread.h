#pragma once

#include "engine/CFirmwareUpdater.h"
#include "engine/HidDeviceThreadListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

/** The "HID Device Thread": every 100 ms it looks at the two USB identities of one product.

    In watch mode it connects to what it finds and reports whether the product is usable (present
    and open): on its first turn, on each change of identity, and when an identity that refused to
    be opened opens on a later turn (every turn tries again). In update mode it asks the running
    firmware (once it can be opened) to restart into its bootloader, waits for the bootloader (giving it 2000 ms to settle
    after a restart it asked for) until it can be opened, runs the update once, restarts the
    product and ends. Every wait wakes when the thread is asked to exit. Until the bootloader
    answers, the update may be given up. */
class HidDeviceThread : public juce::Thread
{
public:
    enum Mode
    {
        watchMode = 1,
        updateMode = 2
    };

    /** The sentence for the user when the last failed open on the calling thread was refused for
        want of permission; nothing for any other failure. */
    using RefusalOfLastOpen = std::function<std::optional<std::string>()>;
    static std::optional<std::string> platformRefusalOfLastOpen();

    /** updater and progress are not owned and must outlive the thread. */
    HidDeviceThread (HidDeviceThreadListener& listener, CFirmwareUpdater& updater, std::atomic<int>& progress, Mode mode,
                     RefusalOfLastOpen refusalOfLastOpen = platformRefusalOfLastOpen);
    ~HidDeviceThread() override;

    void run() override;

    /** Called from any thread: an update whose product has not answered in its bootloader may be
        given up (the product might never come), and then ends without touching it. False, and the
        update goes on to its end, once the bootloader has answered. */
    bool giveUpWaiting();

    static constexpr int turnIntervalMs = 100;
    static constexpr int bootloaderSettleMs = 2000;

private:
    void watchTurn();
    bool updateTurn();

    /** Connects to the identity unless its record is open already; true when it is open now. A
        refusal for want of permission is told the first time it comes with that reason. */
    bool open (bool runningFirmware);

    /** The bootloader has answered: from now until the run ends the thread is not given up. False
        when it was given up first. */
    bool holdOn();
    /** A bootloader that refuses to be opened is waited for again, and may be given up meanwhile. */
    void stopHolding();

    CFirmwareUpdater& updater;
    std::atomic<int>& progress;
    HidDeviceThreadListener& listener;
    const Mode mode;
    const RefusalOfLastOpen refusalOfLastOpen;

    bool bootloaderSeen = false;
    bool firmwareSeen = false;
    bool reportedOnce = false;
    std::string toldRefusal;
    bool restartRequested = false;
    bool bootloaderRefused = false;
    bool success = false;

    enum Hold
    {
        waiting,
        holding,
        givenUp
    };
    // One value for both sides, so that the thread cannot start on a product it was just told to
    // leave alone, nor be given up once it has started.
    std::atomic<int> hold { waiting };

    JUCE_DECLARE_NON_COPYABLE (HidDeviceThread)
};
