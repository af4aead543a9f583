#pragma once

/** Told by the HID device thread, on that thread. */
class HidDeviceThreadListener
{
public:
    virtual ~HidDeviceThreadListener() = default;

    virtual void updateFinished (bool /*success*/) {}
    virtual void connectionChanged (bool /*connected*/) {}
};
