#pragma once

// What the hidraw backend asks of the running system, in one place so that tests can stand in for
// it with a sysfs tree in a folder of their own and sockets for device nodes. Not part of the
// public interface.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::hid::detail
{
/** One USB control transfer, as usbfs takes it. */
struct UsbControlRequest
{
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
    int timeoutMs = 0;
};

struct HidrawSystem
{
    /** The sysfs root: hidraw nodes are listed under ROOT/class/hidraw. */
    std::string sysfsRoot = "/sys";

    /** Opens a device node (/dev/hidrawN, /dev/bus/usb/BBB/DDD) with open(2) flags; -1 with errno
        set when it cannot. */
    std::function<int (const std::string& node, int flags)> openNode;

    /** One control transfer on an open usbfs node; the bytes transferred, or -1 with errno set. */
    std::function<int (int fd, const UsbControlRequest& request, std::uint8_t* data)> controlTransfer;
};

/** The system the backend works on now: the running one unless a test put its own in place. */
HidrawSystem hidrawSystem();

/** Puts a stand-in in place, or with nullopt the running system again. */
void useHidrawSystem (std::optional<HidrawSystem> system);
} // namespace platform::hid::detail
