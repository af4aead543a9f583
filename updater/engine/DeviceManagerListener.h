#pragma once

#include <juce_core/juce_core.h>

/** Told on the message thread when the chosen product comes or goes. */
class DeviceManagerListener
{
public:
    virtual ~DeviceManagerListener() = default;

    virtual void deviceConnectionChanged (juce::String /*productName*/, bool /*connected*/) {}
    /** The chosen product is plugged in but the program may not open it, while watching it or
        while an update waits for it; reason says why and how to mend it. Told once per watch or
        update and reason. */
    virtual void deviceOpenRefused (juce::String /*reason*/) {}
};
