#pragma once

#include <cstdint>

/** What the radio-module pages hear from RadioDeviceManager, always on the message thread. */
class RadioDeviceManagerListener
{
public:
    virtual ~RadioDeviceManagerListener() = default;

    virtual void connectionChanged (bool /*connected*/) {}
    virtual void progressChanged (std::uint8_t /*percent*/) {}
    virtual void updateFinished() {}
    /** The update cannot run: the module's devices have no usable update file. */
    virtual void updateFailed() {}
};
