#include "device/ConsoleSession.h"

#include "device/DeviceManager.h"

namespace
{
// At shut-down the manager is gone, and with it every connection.
DeviceManager* deviceManager()
{
    return DeviceManager::getInstanceWithoutCreating();
}
}

ConsoleSession::ConsoleSession()
    : wasConnected (deviceManager() != nullptr && deviceManager()->isConnected()),
      connectionNumber (deviceManager() != nullptr ? deviceManager()->getConnectionNumber() : 0),
      outcomeMark (deviceManager() != nullptr ? deviceManager()->getDevice().markOutcomes() : 0)
{
}

bool ConsoleSession::isCurrent() const
{
    auto* manager = deviceManager();

    if (manager == nullptr)
        return false;

    // The number is read after the state: a reconnection between the two reads shows as a new
    // number, never as the old connection.
    const bool connectedNow = manager->isConnected();

    // The device object knows first that the console went: its exchanges fail at once, up to one
    // probe interval before the connection thread reports it.
    const auto& device = manager->getDevice();

    return wasConnected && connectedNow && manager->getConnectionNumber() == connectionNumber
           && device.isOpen() && ! device.isConnectionLost();
}
