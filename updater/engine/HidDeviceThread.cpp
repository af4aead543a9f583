#include "engine/HidDeviceThread.h"

#include "engine/ThreadExitWait.h"

HidDeviceThread::HidDeviceThread (HidDeviceThreadListener& listenerToTell, CFirmwareUpdater& updaterToDrive,
                                  std::atomic<int>& progressToKeep, Mode modeToRun)
    : juce::Thread ("HID Device Thread"),
      updater (updaterToDrive),
      progress (progressToKeep),
      listener (listenerToTell),
      mode (modeToRun)
{
}

HidDeviceThread::~HidDeviceThread()
{
    stopThread (500);
}

void HidDeviceThread::run()
{
    progress = -1;

    while (! threadShouldExit())
    {
        if (mode == watchMode)
            watchTurn();
        else if (updateTurn())
            break;

        if (! waitUnlessThreadExits (turnIntervalMs))
            break;
    }

    if (mode == updateMode)
        listener.updateFinished (success);

    updater.releaseDevice();
}

void HidDeviceThread::watchTurn()
{
    // The bootloader is only looked for while the running firmware is not seen.
    if (! firmwareSeen)
    {
        const bool present = updater.isBootloaderPresent();
        if (present != bootloaderSeen)
        {
            updater.rebootRequestTime = 0;
            if (present)
                updater.connectDevice (false);
            else
                updater.clearDeviceInformation();

            bootloaderSeen = present;
            listener.connectionChanged (present);
        }
    }

    if (! bootloaderSeen)
    {
        const bool present = updater.isRunningFirmwarePresent();
        if (present != firmwareSeen || ! reportedOnce)
        {
            firmwareSeen = present;
            if (present)
                updater.connectDevice (true);
            else
                updater.clearDeviceInformation();

            listener.connectionChanged (present);
            reportedOnce = true;
        }
    }
}

bool HidDeviceThread::updateTurn()
{
    if (updater.isBootloaderPresent())
    {
        // After a restart that this thread asked for, the bootloader is given time to settle.
        const auto seenAt = juce::Time::getMillisecondCounter();
        const auto requestedAt = updater.rebootRequestTime.load();
        if (requestedAt != 0 && requestedAt != seenAt && ! waitUnlessThreadExits (bootloaderSettleMs))
            return true;

        // From here on the flash is being written: progress 0 tells so before the first page is done.
        progress = 0;
        if (updater.update (progress))
        {
            updater.restartDevice();
            success = true;
        }
        return true;
    }

    const bool present = updater.isRunningFirmwarePresent();
    if (present != firmwareSeen)
    {
        firmwareSeen = present;
        if (present)
        {
            updater.connectDevice (true);
            updater.requestBootloader();
            updater.rebootRequestTime = juce::Time::getMillisecondCounter();
        }
        else
            updater.clearDeviceInformation();
    }

    return false;
}
