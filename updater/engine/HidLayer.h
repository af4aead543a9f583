#pragma once

#include "engine/HidDeviceRecord.h"

#include <cstdint>
#include <string>
#include <vector>

/** The updater's HID layer over platform/hid. It differs from a plain transport in three ways: a
    record keeps the device's release number, input reports are always read as 10 bytes with the
    report id dropped, and a payload longer than the output report is refused.

    Open results: 0 no present interface matches the match text; 1 a matching interface other than
    the record's own is present (probe) or was opened and is now held by the record (open); 2 the
    record's own interface (same path) is among the matches, and the record is left as it was. */
int openHidDevice (const std::string& matchText, HidDeviceRecord& record, bool open);

/** Removes the list's copy of the record's connection from the open-interface list (closing it). */
void closeHidDevice (const HidDeviceRecord& record);

/** Paths of the interfaces in the process-wide open-interface list, in list order. */
std::vector<std::string> openHidDevicePaths();

/** One output report: reportId, the payload, zeros up to the output report length. False when the
    length is unknown, the payload does not fit, or the write fails or times out (2000 ms; the wait
    ends early when the calling juce::Thread is asked to exit). */
bool writeReport (HidDeviceRecord& record, std::uint8_t reportId, const std::uint8_t* payload,
                  std::uint16_t length);

/** Reads one 10-byte input report within timeoutMs (at most 2000 ms) and hands back its bytes 1-9
    in out (9 bytes), untouched on failure. The wait ends early, as a time-out, when the calling
    juce::Thread is asked to exit. failed means the device is gone. */
platform::hid::IoResult readReply (HidDeviceRecord& record, std::uint8_t* out, int timeoutMs = 2000);
