#pragma once

#include "device/HidDeviceThreadListener.h"
#include "device/MixdeckDevice.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>

/** "HID Device Thread": every 200 ms checks whether the console is present; when it comes it opens
    it and reads its firmware version, when it goes it forgets the version. It tells the listener on
    the first pass and whenever the console becomes usable (present and open) or stops being so. A
    present console that could not be opened is tried again on each pass; a refusal for want of
    permission is told once it has lasted about a second. Closes the console's interface when it
    ends. */
class HidDeviceThread : public juce::Thread
{
public:
    static constexpr int watchMode = 1;
    static constexpr int probeIntervalMs = 200;
    /** Every wait of the thread ends promptly on a stop request, so this is always enough. */
    static constexpr int stopTimeoutMs = 500;
    /** Refused passes in a row before the refusal is told: the first and those of the next second.
        Just after the console appears, udev may not yet have given the user its node. */
    static constexpr int refusedPassesBeforeTelling = 1 + 1000 / probeIntervalMs;

    /** The sentence for the user when the last failed open on the calling thread was refused for
        want of permission; nothing for any other failure. */
    using RefusalOfLastOpen = std::function<std::optional<std::string>()>;
    static std::optional<std::string> platformRefusalOfLastOpen();

    HidDeviceThread (HidDeviceThreadListener& listener, MixdeckDevice& device, int* progress,
                     RefusalOfLastOpen refusalOfLastOpen = platformRefusalOfLastOpen);
    ~HidDeviceThread() override;

    void run() override;

private:
    MixdeckDevice& device;
    [[maybe_unused]] int* progress;   // only the updater's update mode reports progress
    HidDeviceThreadListener& listener;
    const int mode = watchMode;
    const RefusalOfLastOpen refusalOfLastOpen;

    JUCE_DECLARE_NON_COPYABLE (HidDeviceThread)
};
