#pragma once

#include <juce_core/juce_core.h>

/** Told on the message thread when the chosen product comes or goes. */
class DeviceManagerListener
{
public:
    virtual ~DeviceManagerListener() = default;

    virtual void deviceConnectionChanged (juce::String /*productName*/, bool /*connected*/) {}
};
