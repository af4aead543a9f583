#include "engine/HidDeviceThread.h"

#include "engine/ThreadExitWait.h"

#include "platform/Hid.h"

std::optional<std::string> HidDeviceThread::platformRefusalOfLastOpen()
{
    if (platform::hid::lastOpenWasRefused())
        return platform::hid::lastOpenError();

    return std::nullopt;
}

HidDeviceThread::HidDeviceThread (HidDeviceThreadListener& listenerToTell, CFirmwareUpdater& updaterToDrive,
                                  std::atomic<int>& progressToKeep, Mode modeToRun, RefusalOfLastOpen refusal)
    : juce::Thread ("HID Device Thread"),
      updater (updaterToDrive),
      progress (progressToKeep),
      listener (listenerToTell),
      mode (modeToRun),
      refusalOfLastOpen (std::move (refusal))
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

bool HidDeviceThread::giveUpWaiting()
{
    int expected = waiting;
    return hold.compare_exchange_strong (expected, givenUp) || expected == givenUp;
}

bool HidDeviceThread::holdOn()
{
    int expected = waiting;
    return hold.compare_exchange_strong (expected, holding) || expected == holding;
}

void HidDeviceThread::stopHolding()
{
    int expected = holding;
    hold.compare_exchange_strong (expected, waiting);
}

bool HidDeviceThread::open (bool runningFirmware)
{
    if (updater.isDeviceOpen())
        return true;

    updater.connectDevice (runningFirmware);

    if (updater.isDeviceOpen())
        return true;

    // In either mode the user is waiting for this product (the connect page, or an update that
    // cannot begin): each refusal is told once.
    if (const auto reason = refusalOfLastOpen(); reason && *reason != toldRefusal)
    {
        listener.openRefused (*reason);
        toldRefusal = *reason;
    }

    return false;
}

void HidDeviceThread::watchTurn()
{
    // An identity that refused to be opened (its node not yet given to the user, say) is tried
    // again on every turn, and reported once it opens: it may be opened without being plugged in
    // again. A failed open is no connection.

    // The bootloader is only looked for while the running firmware is not seen.
    if (! firmwareSeen)
    {
        const bool present = updater.isBootloaderPresent();
        const bool changed = present != bootloaderSeen;

        if (changed)
        {
            updater.rebootRequestTime = 0;
            bootloaderSeen = present;

            if (! present)
                updater.clearDeviceInformation();
        }

        if (changed || (present && ! updater.isDeviceOpen()))
        {
            const bool opened = present && open (false);

            if (changed || opened)
                listener.connectionChanged (opened);
        }
    }

    if (! bootloaderSeen)
    {
        const bool present = updater.isRunningFirmwarePresent();
        const bool changed = present != firmwareSeen || ! reportedOnce;

        if (changed)
        {
            firmwareSeen = present;

            if (! present)
                updater.clearDeviceInformation();
        }

        if (changed || (present && ! updater.isDeviceOpen()))
        {
            const bool opened = present && open (true);

            if (changed || opened)
            {
                listener.connectionChanged (opened);
                reportedOnce = true;
            }
        }
    }
}

bool HidDeviceThread::updateTurn()
{
    if (updater.isBootloaderPresent())
    {
        // A product in its bootloader is seconds away from its new firmware, and left there it
        // keeps its old one: from here on the update is not given up, settling included. One
        // that refused to be opened holds on only once it opens.
        if (! bootloaderRefused && ! holdOn())
            return true;

        // After a restart that this thread asked for, the bootloader is given time to settle.
        const auto seenAt = juce::Time::getMillisecondCounter();
        const auto requestedAt = updater.rebootRequestTime.load();
        if (requestedAt != 0 && requestedAt != seenAt && ! waitUnlessThreadExits (bootloaderSettleMs))
            return true;

        // Settled once: a later turn that comes back here does not wait again.
        updater.rebootRequestTime = 0;

        // A bootloader that refuses to be opened (its node not yet given to the user, as in the
        // moment after it appears) is tried again on the next turn: nothing has been written yet.
        if (! open (false))
        {
            bootloaderRefused = true;
            stopHolding();
            return false;
        }

        if (! holdOn())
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

    // The running firmware is asked once to restart while it stays; one that refused to be opened
    // has not been asked yet, and is tried again each turn.
    const bool present = updater.isRunningFirmwarePresent();
    if (present != firmwareSeen || (present && ! restartRequested))
    {
        firmwareSeen = present;
        restartRequested = false;

        if (! present)
            updater.clearDeviceInformation();
        else if (open (true))
        {
            updater.requestBootloader();
            updater.rebootRequestTime = juce::Time::getMillisecondCounter();
            restartRequested = true;
        }
    }

    return false;
}
