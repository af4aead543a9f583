#pragma once

#include "device/DeviceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells the user, in a box with one "OK", when the console is plugged in but the program may not
    open it: the reason names what grants the access. The box closes by itself once the console
    connects. Listens to the device manager for its life. */
class ConsoleAccessNotice : private DeviceManagerListener
{
public:
    explicit ConsoleAccessNotice (DeviceManager& manager);
    ~ConsoleAccessNotice() override;

private:
    void deviceOpenRefused (juce::String reason) override;
    void deviceConnectionChanged (juce::String deviceName, bool connected) override;

    DeviceManager& manager;
    juce::Component::SafePointer<juce::Component> box;

    JUCE_DECLARE_NON_COPYABLE (ConsoleAccessNotice)
};
