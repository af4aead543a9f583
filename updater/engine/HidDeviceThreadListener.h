#pragma once

#include <string>

/** Told by the HID device thread, on that thread, how an update ended and when the watched product
    comes or goes. */
class HidDeviceThreadListener
{
public:
    virtual ~HidDeviceThreadListener() = default;

    virtual void updateFinished (bool /*success*/) {}
    virtual void connectionChanged (bool /*connected*/) {}
    /** The product is present but refuses to be opened for want of permission; reason is the
        sentence for the user. Told once per thread and reason, in either mode. */
    virtual void openRefused (const std::string& /*reason*/) {}
};
