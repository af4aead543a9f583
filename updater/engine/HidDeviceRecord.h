#pragma once

#include "platform/Hid.h"

#include <cstdint>
#include <memory>
#include <string>

/** One HID interface of a USB product, open or merely known. A record owns its handle; a copy gets
    its own duplicate of it (a second handle on the same open connection), so the copies in the
    open-interface list and the caller's record can be closed independently. */
class HidDeviceRecord
{
public:
    HidDeviceRecord() = default;
    HidDeviceRecord (const HidDeviceRecord& other);
    HidDeviceRecord (HidDeviceRecord&& other) noexcept;
    HidDeviceRecord& operator= (const HidDeviceRecord& other);
    HidDeviceRecord& operator= (HidDeviceRecord&& other) noexcept;
    ~HidDeviceRecord();

    /** Closes the handle and forgets the path. It does not touch the open-interface list. */
    void close();

    bool isOpen() const { return file != nullptr; }

    /** The interface's path exactly as enumeration gave it; empty when closed. */
    std::string path;

    /** The device's release number, taken at open; 0 in a new record. */
    std::uint16_t versionNumber = 0;

    /** The output report length (report id included), taken at open; 0 until known. */
    int outputReportLength = 0;

    std::unique_ptr<platform::hid::Handle> file;

    /** Identifies the open connection; every duplicate of one connection shares it, 0 when closed. */
    std::uint64_t connection = 0;
};
