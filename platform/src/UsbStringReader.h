#pragma once

// String descriptors read from a USB device through usbfs, for what sysfs does not list (indexed
// strings). Not part of the public interface.

#include <optional>
#include <string>

namespace platform::hid::detail
{
class UsbStringReader
{
public:
    struct Result
    {
        std::optional<std::string> text;   // UTF-8; none when the device has no such string
        std::string failure;               // why the device could not be asked, empty when it was
    };

    /** String index of the device whose usbfs node is given (/dev/bus/usb/BBB/DDD), in the
        device's first language; a GET_DESCRIPTOR control transfer, which needs no claim on an
        interface. */
    static Result read (const std::string& node, int index);
};
} // namespace platform::hid::detail
