#include "device/HidDeviceThread.h"

HidDeviceThread::HidDeviceThread (HidDeviceThreadListener& listenerToTell, MixdeckDevice& deviceToWatch,
                                  int* progressValue)
    : juce::Thread ("HID Device Thread"),
      device (deviceToWatch),
      progress (progressValue),
      listener (listenerToTell)
{
}

HidDeviceThread::~HidDeviceThread()
{
    // The owner stops the thread first; this only guards against a forgotten stop.
    stopThread (stopTimeoutMs);
}

void HidDeviceThread::run()
{
    bool last = false;
    bool firstPass = true;

    while (! threadShouldExit())
    {
        if (mode == watchMode)
        {
            const bool present = device.isDevicePresent();

            if (present != last || firstPass)
            {
                if (present)
                    device.connectDevice();
                else
                    device.resetVersion();

                // A stop request during the connection leaves the outcome unknown: say nothing.
                if (threadShouldExit())
                    break;

                listener.connectionChanged (present);
                last = present;
                firstPass = false;
            }
        }

        // wait() rather than sleep(), so that a stop request ends the pause at once.
        wait (probeIntervalMs);
    }

    device.disconnect();
}
