#pragma once

#include <cstdint>

/** Why a radio-module update ended without every device updated. */
enum class RadioUpdateFailure
{
    noMatchingFile,   // no update file serves a device
    unusableFile,     // the file for a device was refused for its content
    noAnswer          // the module stopped answering in the middle of the update
};

/** What the radio-module pages hear from RadioDeviceManager, always on the message thread. */
class RadioDeviceManagerListener
{
public:
    virtual ~RadioDeviceManagerListener() = default;

    virtual void connectionChanged (bool /*connected*/) {}
    virtual void progressChanged (std::uint8_t /*percent*/) {}
    virtual void updateFinished() {}
    /** The update has ended, and a device did not get its image. */
    virtual void updateFailed (RadioUpdateFailure) {}
};
