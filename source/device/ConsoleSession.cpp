#include "device/ConsoleSession.h"

#include "device/DeviceManager.h"

ConsoleSession::ConsoleSession()
    : wasConnected (DeviceManager::getInstance()->isConnected()),
      connectionNumber (DeviceManager::getInstance()->getConnectionNumber())
{
}

bool ConsoleSession::isCurrent() const
{
    auto* deviceManager = DeviceManager::getInstance();

    // The number is read after the state: a reconnection between the two reads shows as a new
    // number, never as the old connection.
    const bool connectedNow = deviceManager->isConnected();

    // The device object knows first that the console went: its exchanges fail at once, up to one
    // probe interval before the connection thread reports it.
    const auto& device = deviceManager->getDevice();

    return wasConnected && connectedNow && deviceManager->getConnectionNumber() == connectionNumber
           && device.isOpen() && ! device.isConnectionLost();
}
