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

/** What the last open on this thread failed of, in a sentence for the user; refused when it was
    denied for permission (EACCES, EPERM). */
void setLastOpenError (std::string text, bool refused = false);

/** The present interfaces of each backend whose paths match (see pathMatches). The virtual bus's
    enumeration of busFolder sets allListening to false when a matching socket is not listening. */
std::vector<InterfaceInfo> enumerateVirtualBus (const std::string& busFolder, const std::string& matchText,
                                                bool& allListening);
std::unique_ptr<Handle> openVirtual (const std::string& path);

/** The present hidraw interfaces whose paths match; sets allRead to false when a matching entry
    could not be read and was passed over. */
std::vector<InterfaceInfo> enumerateHidraw (const std::string& matchText, bool& allRead);
bool isHidrawPath (const std::string& path);
std::unique_ptr<Handle> openHidraw (const std::string& path);
} // namespace platform::hid::detail
