#pragma once

/** Told by the HID device thread, on that thread, how an update ended and when the watched product
    comes or goes. */
class HidDeviceThreadListener
{
public:
    virtual ~HidDeviceThreadListener() = default;

    virtual void updateFinished (bool /*success*/) {}
    virtual void connectionChanged (bool /*connected*/) {}
};
