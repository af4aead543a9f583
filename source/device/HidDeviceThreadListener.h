#pragma once

#include <string>

/** Told by the HID device thread, on that thread. */
class HidDeviceThreadListener
{
public:
    virtual ~HidDeviceThreadListener() = default;

    virtual void updateFinished (bool /*success*/) {}
    virtual void connectionChanged (bool /*connected*/) {}
    /** The console is present but refuses to be opened for want of permission; reason is the
        sentence for the user. Told once per thread. */
    virtual void openRefused (const std::string& /*reason*/) {}
};
