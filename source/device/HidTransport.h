#pragma once

// The thin layer over platform HID that the console link speaks through: find an interface by
// its "vid_%04x&pid_%04x" match text, probe or open it, and move one report at a time, each within
// 2000 ms.

#include "device/HidDeviceRecord.h"

#include <cstdint>
#include <string>
#include <vector>

/** Results of openHidDevice. */
enum HidOpenResult
{
    hidNoMatch = 0,        // no present interface matches
    hidOtherMatch = 1,     // probe: another matching interface is present; open: it is now held
    hidRecordMatches = 2   // the record's own interface is among the matches; the record is unchanged
};

/** open = false probes without opening anything; open = true scans again and opens every match,
    leaving the first one opened in record (see HidOpenResult). A probe also closes the list's
    entries of this match text whose interfaces are gone, so a removed device's handle goes at
    once rather than at the next open. */
int openHidDevice (const std::string& matchText, HidDeviceRecord& record, bool open);

/** The same with the match text formatted from the vendor and product id. */
int openHidDevice (std::uint16_t vendorId, std::uint16_t productId, HidDeviceRecord& record, bool open);

/** One entry of the process-wide list of interfaces the last open call opened (plus the caller's
    record when its interface was still present). No report is ever exchanged through these. */
struct OpenHidDeviceEntry
{
    std::string path;
    const platform::hid::Handle* handle = nullptr;   // null when the entry holds no handle
};

/** The open-interfaces list, in order. */
std::vector<OpenHidDeviceEntry> listOpenHidDevices();

/** Closes every entry of the open-interfaces list and empties it: the console link calls it when it
    ends, so no handle outlives the application's shut-down. */
void closeAllHidDevices();

/** Closes and removes the entry of the open-interfaces list on the interface the given handle is
    open on: the list's duplicate of a record's connection, found by the record's own handle. */
void closeHidDevice (const platform::hid::Handle* handle);

/** One output report: reportId, then the payload, zero-padded to the output report length (a longer
    payload is cut). False when the length is unknown (0), or on failure or time-out. */
bool writeReport (HidDeviceRecord& record, std::uint8_t reportId, const std::uint8_t* payload,
                  std::uint16_t length);

/** One input report, waiting up to timeoutMs (2000 unless given) for it: reportId receives its first
    byte and out the length bytes after it. out and reportId are untouched on failure or time-out.
    Gives up early when isAskedToStop(). */
bool readReport (HidDeviceRecord& record, std::uint8_t* out, std::uint16_t length, std::uint8_t& reportId,
                 int timeoutMs = 2000);

/** Drops every input report already waiting on the record's handle, at most maxReports of them,
    without waiting for more: a reply that came after its wait gave up, or came twice, must not be
    taken as the answer to the next command. Returns how many were dropped. */
int drainInputReports (HidDeviceRecord& record, int maxReports = 4096);

/** Completes a write of this thread that could not go out at once, waiting up to 2000 ms. False
    when no write is pending. */
bool waitForOverlappedIo (HidDeviceRecord& record);

/** True when the calling thread, or the thread-pool job it is running, has been asked to stop (the
    thread is being stopped, or the pool deleted). Every wait of the console link then ends early. */
bool isAskedToStop();

/** printf-style diagnostic: formatted into a small buffer and discarded. */
void debugPrint (const char* format, ...)
#if defined(__GNUC__)
    __attribute__ ((format (printf, 1, 2)))
#endif
    ;
