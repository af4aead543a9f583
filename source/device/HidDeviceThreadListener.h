#pragma once

#include <string>

/** Told by the HID device thread, on that thread. */
class HidDeviceThreadListener
{
public:
    virtual ~HidDeviceThreadListener() = default;

    virtual void updateFinished (bool /*success*/) {}
    virtual void connectionChanged (bool /*connected*/) {}
    /** The console is present but has refused to be opened for want of permission for about a
        second; reason is the sentence for the user. Told once per such refusal. */
    virtual void openRefused (const std::string& /*reason*/) {}
};
