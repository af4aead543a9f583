#pragma once

#include "device/HidDeviceThreadListener.h"
#include "device/MixdeckDevice.h"

#include <juce_core/juce_core.h>

/** "HID Device Thread": every 200 ms checks whether the console is present; on a change (and on the
    first pass) opens it and reads its firmware version, or forgets the version, and tells the
    listener. Closes the console's interface when it ends. */
class HidDeviceThread : public juce::Thread
{
public:
    static constexpr int watchMode = 1;
    static constexpr int probeIntervalMs = 200;
    /** Every wait of the thread ends promptly on a stop request, so this is always enough. */
    static constexpr int stopTimeoutMs = 500;

    HidDeviceThread (HidDeviceThreadListener& listener, MixdeckDevice& device, int* progress);
    ~HidDeviceThread() override;

    void run() override;

private:
    MixdeckDevice& device;
    int* progress;
    HidDeviceThreadListener& listener;
    const int mode = watchMode;

    JUCE_DECLARE_NON_COPYABLE (HidDeviceThread)
};
