/*
 * Keeps the one HidrawSystem the backend works on, made on first use and guarded by a mutex.
 * hidrawSystem returns a copy, so a caller goes on with the functions it took even after
 * useHidrawSystem swaps them. Passing nullopt rebuilds the running system from open(2) and the
 * usbfs control ioctl.
 */
#include "HidrawSystem.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <mutex>
#include <sys/ioctl.h>

namespace platform::hid::detail
{
namespace
{
HidrawSystem runningSystem()
{
    HidrawSystem system;
    // O_CLOEXEC is added to whatever flags are given, so an open node is not inherited across
    // exec.
    system.openNode = [] (const std::string& node, int flags) { return ::open (node.c_str(), flags | O_CLOEXEC); };
    system.controlTransfer = [] (int fd, const UsbControlRequest& request, std::uint8_t* data)
    {
        usbdevfs_ctrltransfer transfer {};
        transfer.bRequestType = request.requestType;
        transfer.bRequest = request.request;
        transfer.wValue = request.value;
        transfer.wIndex = request.index;
        transfer.wLength = request.length;
        transfer.timeout = static_cast<std::uint32_t> (request.timeoutMs);
        transfer.data = data;
        return ::ioctl (fd, USBDEVFS_CONTROL, &transfer);
    };
    return system;
}

struct Current
{
    std::mutex lock;
    HidrawSystem system = runningSystem();
};

Current& current()
{
    static Current c;
    return c;
}
} // namespace

HidrawSystem hidrawSystem()
{
    auto& c = current();
    const std::lock_guard<std::mutex> guard (c.lock);
    return c.system;
}

void useHidrawSystem (std::optional<HidrawSystem> system)
{
    auto& c = current();
    const std::lock_guard<std::mutex> guard (c.lock);
    c.system = system ? std::move (*system) : runningSystem();
}
} // namespace platform::hid::detail
