#pragma once

#include "device/DeviceManager.h"

/** Tells the user, in a box with one "OK", when the console is plugged in but the program may not
    open it: the reason names what grants the access. Listens to the device manager for its life. */
class ConsoleAccessNotice : private DeviceManagerListener
{
public:
    explicit ConsoleAccessNotice (DeviceManager& manager);
    ~ConsoleAccessNotice() override;

private:
    void deviceOpenRefused (juce::String reason) override;

    DeviceManager& manager;

    JUCE_DECLARE_NON_COPYABLE (ConsoleAccessNotice)
};
