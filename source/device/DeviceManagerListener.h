#pragma once

#include <juce_core/juce_core.h>

/** Told by DeviceManager, on the message thread, when the console comes or goes. */
class DeviceManagerListener
{
public:
    virtual ~DeviceManagerListener() = default;

    virtual void deviceConnectionChanged (juce::String /*deviceName*/, bool /*connected*/) {}
};
