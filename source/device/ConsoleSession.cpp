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
    return wasConnected && connectedNow && deviceManager->getConnectionNumber() == connectionNumber;
}
