#include "device/HidDeviceThread.h"

#include "platform/Hid.h"

std::optional<std::string> HidDeviceThread::platformRefusalOfLastOpen()
{
    if (platform::hid::lastOpenWasRefused())
        return platform::hid::lastOpenError();

    return std::nullopt;
}

HidDeviceThread::HidDeviceThread (HidDeviceThreadListener& listenerToTell, MixdeckDevice& deviceToWatch,
                                  int* progressValue, RefusalOfLastOpen refusal)
    : juce::Thread ("HID Device Thread"),
      device (deviceToWatch),
      progress (progressValue),
      listener (listenerToTell),
      refusalOfLastOpen (std::move (refusal))
{
}

HidDeviceThread::~HidDeviceThread()
{
    // The owner stops the thread first; this only guards against a forgotten stop.
    stopThread (stopTimeoutMs);
}

void HidDeviceThread::run()
{
    bool wasPresent = false;
    bool reported = false;
    bool firstPass = true;
    int refusedPasses = 0;

    while (! threadShouldExit())
    {
        if (mode == watchMode)
        {
            const bool present = device.isDevicePresent();

            // A console that refused to be opened (its node not yet given to the user, say) is
            // tried again on every pass: it may be opened without being plugged in again.
            if (present && (! wasPresent || ! device.isOpen()))
                device.connectDevice();
            else if (! present && (wasPresent || firstPass))
                device.resetVersion();

            // A stop request during the connection leaves the outcome unknown: say nothing.
            if (threadShouldExit())
                break;

            const bool usable = present && device.isOpen();

            if (usable != reported || firstPass)
            {
                listener.connectionChanged (usable);
                reported = usable;
                firstPass = false;
            }

            // A refusal that ends within a second (udev applying its rule to a node that has just
            // appeared) is no news; one that lasts is told once.
            std::optional<std::string> refusal;
            if (present && ! usable)
                refusal = refusalOfLastOpen();

            refusedPasses = refusal ? refusedPasses + 1 : 0;
            if (refusedPasses == refusedPassesBeforeTelling)
                listener.openRefused (*refusal);

            wasPresent = present;
        }

        // wait() rather than sleep(), so that a stop request ends the pause at once.
        wait (probeIntervalMs);
    }

    device.disconnect();
}
