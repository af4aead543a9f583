#pragma once

// What the two HID backends share with the front in Hid.cpp. Not part of the public interface.

#include "platform/Hid.h"

namespace platform::hid::detail
{
/** Waits until fd is ready for events or the time runs out, retrying on signals: done when it is
    ready, failed when the other end is gone (hang-up or error), else timedOut. */
IoResult waitForFd (int fd, short events, int timeoutMs);

/** A second descriptor on the same open file, as a duplicated handle shares its connection. */
int duplicateFd (int fd);

void setLastOpenError (std::string text);

std::vector<InterfaceInfo> enumerateVirtualBus();
std::unique_ptr<Handle> openVirtual (const std::string& path);

std::vector<InterfaceInfo> enumerateHidraw();
bool isHidrawPath (const std::string& path);
std::unique_ptr<Handle> openHidraw (const std::string& path);
} // namespace platform::hid::detail
