#pragma once

#include <juce_core/juce_core.h>

/** Told by DeviceManager, on the message thread, when the console comes or goes. */
class DeviceManagerListener
{
public:
    virtual ~DeviceManagerListener() = default;

    virtual void deviceConnectionChanged (juce::String /*deviceName*/, bool /*connected*/) {}
    /** The console has been plugged in for about a second but the program may not open it; reason
        says why and how to mend it. Told once per program run, and not when the console has opened
        meanwhile. */
    virtual void deviceOpenRefused (juce::String /*reason*/) {}
};
