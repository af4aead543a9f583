#pragma once

#include "platform/Hid.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

/** One HID interface of the console, open or merely known.

    The record owns its connection handle. Copying a record gives the copy a duplicate of the handle
    (a second handle on the same connection), so the copy and the original can be closed
    independently; a record without a handle copies as one without a handle.
*/
class HidDeviceRecord
{
public:
    HidDeviceRecord() = default;
    ~HidDeviceRecord();

    HidDeviceRecord (const HidDeviceRecord& other);
    HidDeviceRecord& operator= (const HidDeviceRecord& other);

    /** True while the record holds a handle. */
    bool isOpen() const noexcept { return handle != nullptr; }

    /** Drops the handle and forgets the path; the report lengths stay. */
    void close();

    /** The interface path exactly as enumeration gave it; empty while closed. */
    const std::string& getPath() const noexcept { return path; }

    /** The handle, or null while closed. A copy holds a duplicate: another address on the same
        connection. */
    platform::hid::Handle* getHandle() const noexcept { return handle.get(); }

    /** Report lengths of the interface, report id byte included; 0 until known. */
    int getOutputReportLength() const noexcept { return outputReportLength; }
    int getInputReportLength() const noexcept { return inputReportLength; }

    /** True once a read or write on the current handle failed because the connection is gone (the
        device was unplugged); such a handle never works again. The connection thread reads it
        while an exchange on another thread may set it. */
    bool isConnectionLost() const noexcept { return connectionLost; }

private:
    friend int openHidDevice (const std::string&, HidDeviceRecord&, bool);
    friend bool writeReport (HidDeviceRecord&, std::uint8_t, const std::uint8_t*, std::uint16_t);
    friend bool readReport (HidDeviceRecord&, std::uint8_t*, std::uint16_t, std::uint8_t&, int);
    friend int drainInputReports (HidDeviceRecord&, int);
    friend bool waitForOverlappedIo (HidDeviceRecord&);

    std::string path;
    std::unique_ptr<platform::hid::Handle> handle;
    int outputReportLength = 0;
    int inputReportLength = 0;
    std::atomic<bool> connectionLost { false };
};
