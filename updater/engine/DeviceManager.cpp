#include "engine/DeviceManager.h"

#include "engine/HalvexProUpdater.h"
#include "engine/KQ7Updater.h"
#include "engine/OrvaneUpdater.h"
#include "engine/ProductTable.h"

#include "FirmwareImages.h"

namespace
{
DeviceManager* instance = nullptr;
bool instanceDeleted = false;

const std::uint8_t* bytes (const char* data)
{
    return reinterpret_cast<const std::uint8_t*> (data);
}
}

DeviceManager::DeviceManager (HidDeviceThread::RefusalOfLastOpen refusal) : refusalOfLastOpen (std::move (refusal))
{
}

DeviceManager::~DeviceManager()
{
    stopHidThread();
    thread = nullptr;
    updater = nullptr;
    cancelPendingUpdate();

    if (instance == this)
    {
        instance = nullptr;
        instanceDeleted = true;
    }
}

DeviceManager* DeviceManager::getInstance()
{
    // Made once; after the framework deleted it at shutdown, nobody gets a new one.
    if (instance == nullptr && ! instanceDeleted)
        instance = new DeviceManager();

    return instance;
}

std::unique_ptr<CFirmwareUpdater> DeviceManager::createUpdater (const juce::String& productName)
{
    if (productName == productNameForIndex (1))
        return std::make_unique<OrvaneUpdater> (bytes (FirmwareImages::FirmwareOrvane_bin),
                                                FirmwareImages::FirmwareOrvane_binSize);

    if (productName == productNameForIndex (0))
        return std::make_unique<KQ7Updater> (bytes (FirmwareImages::FirmwareKQ7_bin), FirmwareImages::FirmwareKQ7_binSize);

    if (productName == productNameForIndex (2))
        return std::make_unique<HalvexProUpdater> (bytes (FirmwareImages::FirmwareHalvexPro_bin),
                                                   FirmwareImages::FirmwareHalvexPro_binSize);

    return nullptr;
}

bool DeviceManager::selectProduct (const juce::String& name)
{
    stopHidThread();

    auto newUpdater = createUpdater (name);
    if (newUpdater == nullptr)
        return false;

    // No thread runs now, so the old updater and its record can go.
    updater = std::move (newUpdater);
    state = watching;
    productName = name;
    startThread (HidDeviceThread::watchMode);
    return true;
}

void DeviceManager::startUpdate()
{
    state = updating;
    done = false;
    // The pages poll from now on: a second update must not show the first one's 100 before its
    // thread has started.
    progress = -1;
    stopHidThread();

    if (updater != nullptr)
        startThread (HidDeviceThread::updateMode);
}

void DeviceManager::startThread (HidDeviceThread::Mode mode)
{
    // What an earlier thread told and the message thread has not yet delivered is of no use now.
    cancelPendingUpdate();
    runEnded = false;
    {
        const juce::ScopedLock held (refusalLock);
        refusal.clear();
    }
    thread = nullptr;
    thread = std::make_unique<HidDeviceThread> (*this, *updater, progress, mode, refusalOfLastOpen);
    thread->startThread();
}

void DeviceManager::stopHidThread()
{
    if (thread == nullptr)
        return;

    // A thread that had to be killed stays until it is replaced or the manager goes.
    if (thread->stopThread (500))
    {
        thread = nullptr;
        productName.clear();
    }
}

bool DeviceManager::stopUpdateStillWaiting()
{
    if (state != updating || thread == nullptr || ! thread->giveUpWaiting())
        return false;

    stopHidThread();
    return true;
}

void DeviceManager::updateFinished (bool updateSucceeded)
{
    success = updateSucceeded;
    runEnded = true;
    triggerAsyncUpdate();
}

void DeviceManager::connectionChanged (bool isConnected)
{
    connected = isConnected;
    triggerAsyncUpdate();
}

void DeviceManager::openRefused (const std::string& reason)
{
    {
        const juce::ScopedLock held (refusalLock);
        refusal = juce::String (reason);
    }

    triggerAsyncUpdate();
}

void DeviceManager::handleAsyncUpdate()
{
    juce::String reason;
    {
        const juce::ScopedLock held (refusalLock);
        std::swap (reason, refusal);
    }

    // Last registered first; a listener may remove itself during the call.
    const auto tellRefusal = [&]
    {
        if (reason.isNotEmpty())
            listeners.call ([&] (DeviceManagerListener& l) { l.deviceOpenRefused (reason); });
    };

    if (state == watching)
    {
        const auto name = productName;
        const bool isConnected = connected;
        listeners.call ([&] (DeviceManagerListener& l) { l.deviceConnectionChanged (name, isConnected); });

        // A product that has opened since the refusal was told makes it old news.
        if (! isConnected)
            tellRefusal();
        return;
    }

    // An update waiting for a product that may not be opened goes on waiting.
    tellRefusal();
    if (! runEnded)
        return;

    if (thread != nullptr)
        stopHidThread();

    if (state == updating)
        done = true;
}
