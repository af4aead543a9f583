/*
 * Drives the radio module over HID. A watching thread's device events are queued under eventLock
 * and signalled through deviceEvent, and the wait host runs the handlers under the stack lock. An
 * arriving device is opened, checked for the marker string and listed. The first one that passes
 * the filters becomes the connected module and is reported present. Received reports are
 * reassembled into mails for gfReceiveMail, and written reports become gfModuleTookMail.
 * winHidInit must come before use and winHidShutdown after.
 */
#include "engine/radio/GfWinHidDriver.h"

#include "engine/radio/GfRuntime.h"
#include "engine/radio/GfTrace.h"
#include "engine/radio/GfWaitHost.h"

#include <algorithm>

GfWinHidDriver::GfWinHidDriver (GfWaitHost& host, int pollIntervalMs)
    : GfDescriptor (gfDriverBaseName, "GfWinHidDriver", 0), waitHost (host), pollMs (pollIntervalMs)
{
}

GfWinHidDriver::~GfWinHidDriver()
{
    // A driver still running at destruction is shut down here.
    if (running)
        winHidShutdown();
}

std::vector<GfWinHidDriver::KnownDevice> GfWinHidDriver::knownDevices() const
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    // Callers get a copy taken under the lock.
    return known;
}

std::string GfWinHidDriver::connectedDeviceName() const
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    return connected.io != nullptr ? connected.name : std::string();
}

void GfWinHidDriver::winHidInit()
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    known.clear();
    // The events are reset before registration, so signals left over from an earlier run do not
    // fire.
    receiveEvent.reset();
    writtenEvent.reset();
    deviceEvent.reset();
    waitHost.registerWaitHandle (receiveEvent, [this] { winHidOnReceive(); });
    waitHost.registerWaitHandle (writtenEvent, [this] { winHidOnWritten(); });
    waitHost.registerWaitHandle (deviceEvent, [this] { winHidOnDeviceEvent(); });
    running = true;

    // This callback takes only the queue's own lock, never the stack lock. The queued events are
    // handled later by winHidOnDeviceEvent, where the stack's work runs.
    notifier = std::make_unique<HidNot> (
        [this] (HidNot::Event event) {
            {
                std::lock_guard<std::mutex> queueGuard (eventLock);
                deviceEvents.push_back (std::move (event));
            }
            deviceEvent.set();
        },
        pollMs);

    // A failed start shuts everything down again, leaving the driver not running.
    if (const int code = notifier->start(); code != 0)
    {
        gfTrace ("WinHidInitialize failed 0x%X", static_cast<unsigned> (code));
        winHidShutdown();
    }
}

void GfWinHidDriver::winHidShutdown()
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    if (! running)
        return;

    // The watching thread goes first (it drops the handles it holds); what it reported meanwhile
    // is handled once more before the events go.
    notifier.reset();
    waitHost.unregisterWaitHandle (receiveEvent);
    waitHost.unregisterWaitHandle (writtenEvent);
    // Events queued before the notifier went away are still handled, so connections and removals
    // are settled before the final disconnect.
    winHidOnDeviceEvent();
    waitHost.unregisterWaitHandle (deviceEvent);
    running = false;

    // The connection is dropped without a gfDeviceAbsent report to the runtime.
    disconnect();
    {
        std::lock_guard<std::mutex> queueGuard (eventLock);
        deviceEvents.clear();
    }
    known.clear();
}

bool GfWinHidDriver::winHidSend (const std::uint8_t* frame, std::size_t length)
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    // Every path returns true: without a connected module the frame is dropped, and a failed
    // output report is only traced.
    if (connected.io == nullptr)
        return true;

    auto& io = *connected.io;
    // The frame is split into output reports of the device's report length, each tagged with its
    // report id.
    for (auto& report : frameToOutputReports (frame, length, io.outputReportLength, static_cast<std::uint8_t> (io.outputReportId)))
        if (const int code = io.outputReport (std::move (report)); code != HidIo::ok)
            gfTrace ("HidIoOutputReport 0x%X", static_cast<unsigned> (code));
    return true;
}

void GfWinHidDriver::winHidOnReceive()
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    // The event is reset before reading, so a report that arrives while the queue drains signals
    // again.
    receiveEvent.reset();

    std::vector<std::uint8_t> report;
    // A mail's handler may stop the stack and close the module, so the connection is looked at
    // again for every report.
    while (connected.io != nullptr)
    {
        const int code = connected.io->inputReport (report);
        // nothingQueued ends the drain, and moreData counts as a good read.
        if (code == HidIo::nothingQueued)
            break;
        if (code != HidIo::ok && code != HidIo::moreData)
        {
            gfTrace ("HidIoInputReport 0x%X", static_cast<unsigned> (code));
            break;
        }

        // One report may complete no mail or several.
        reassembler.addReport (report.data(), report.size(), [this] (std::uint8_t programId, const std::uint8_t* mail, std::size_t n) {
            // Mails reach the runtime only while this driver is the active one, such as not after
            // a byte-order refusal.
            if (gfActiveDriver() == this)
                gfReceiveMail (programId, mail, n);
        });
    }
}

// The module took reports from us since the last time: however long it then stays silent, it
// is still working through what it asked for. Many reports taken make one call.
void GfWinHidDriver::winHidOnWritten()
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    writtenEvent.reset();

    if (connected.io != nullptr && gfActiveDriver() == this)
        gfModuleTookMail();
}

void GfWinHidDriver::winHidOnDeviceEvent()
{
    std::lock_guard<std::recursive_mutex> guard (gfLock());
    // The event is reset before the queue empties, so an event queued meanwhile signals again.
    deviceEvent.reset();

    for (;;)
    {
        HidNot::Event event;
        {
            // The queue lock is held only while popping, so the watching thread can push while an
            // event is handled.
            std::lock_guard<std::mutex> queueGuard (eventLock);
            if (deviceEvents.empty())
                return;
            event = std::move (deviceEvents.front());
            deviceEvents.pop_front();
        }

        switch (event.kind)
        {
            case HidNot::Event::arrival:
                deviceArrived (event);
                break;
            case HidNot::Event::removal:
                deviceRemoved (event);
                break;
            case HidNot::Event::enumerationComplete:
                gfDriverState (*this, gfEnumerationComplete);
                break;
            case HidNot::Event::error:
                gfTrace ("HID device error: VID=%04X PID=%04X (0x%X)", event.vendorId, event.productId,
                         static_cast<unsigned> (event.errorCode));
                break;
        }
    }
}

void GfWinHidDriver::deviceArrived (const HidNot::Event& event)
{
    // These callbacks compare their device with the atomic connectedIo, so a device not connected,
    // or no longer connected, signals nothing.
    auto io = std::make_unique<HidIo> (
        event.handle,
        [this] (HidIo& from) {
            if (&from == connectedIo.load())
                receiveEvent.set();
        },
        [this] (HidIo& from) {
            if (&from == connectedIo.load())
                writtenEvent.set();
        });

    // A device that fails to open is dropped and never listed.
    if (const int code = io->init(); code != HidIo::ok)
    {
        gfTrace ("HidIoInit failed 0x%X", static_cast<unsigned> (code));
        return;
    }

    const auto marker = event.handle->indexedString (markerStringIndex);
    // A missing marker string is traced, while a marker without markerText at its start is skipped
    // silently.
    if (! marker)
    {
        gfTrace ("WinHid: EAI not found for %04X:%04X", event.vendorId, event.productId);
        return;
    }
    if (marker->rfind (markerText, 0) != 0)
        return;

    // Vendor 0x1234 with product 0x5678 gives id 0x12345678.
    const auto id = static_cast<std::uint32_t> (event.vendorId) << 16 | event.productId;
    auto name = event.handle->manufacturerString().value_or ("") + " " + event.handle->productString().value_or ("");
    // The listed name is cut to 49 characters and the serial number to 19.
    name = name.substr (0, 49);

    // Each handleId is listed only once.
    const bool listed = std::any_of (known.begin(), known.end(), [&] (const KnownDevice& d) { return d.handleId == event.handleId; });
    if (! listed)
        known.push_back ({ event.handleId, name, event.handle->serialNumberString().value_or ("").substr (0, 19), id });

    // A negative idFilter or an empty nameFilter accepts any device.
    const bool passes = (idFilter < 0 || idFilter == id) && (nameFilter.empty() || nameFilter == name);
    // Only one module is connected at a time. A later device stays listed only, and its opened io
    // is released on return.
    if (connected.io != nullptr || ! passes)
        return;

    connected.handleId = event.handleId;
    connected.name = name;
    connected.io = std::move (io);
    // connectedIo is set only after the io is owned, and from then on its callbacks signal.
    connectedIo = connected.io.get();
    // Leftover partial data from an earlier module must not join this module's mails.
    reassembler.reset();
    // This may run the whole start sequence before returning.
    gfDriverState (*this, gfDevicePresent);

    // Reports that came before the module was the connected one are waiting.
    receiveEvent.set();
}

void GfWinHidDriver::deviceRemoved (const HidNot::Event& event)
{
    // The device leaves the list whether or not it was the connected one.
    known.erase (std::remove_if (known.begin(), known.end(), [&] (const KnownDevice& d) { return d.handleId == event.handleId; }),
                 known.end());

    if (connected.io != nullptr && connected.handleId == event.handleId)
    {
        // The connection is gone before the runtime hears of the absence, so mails sent by the
        // stop sequence are dropped.
        disconnect();
        gfDriverState (*this, gfDeviceAbsent);
    }
}

void GfWinHidDriver::disconnect()
{
    // Clearing connectedIo before the io is destroyed stops its late callbacks from signalling.
    connectedIo = nullptr;
    connected.io.reset();
    connected.handleId = 0;
    connected.name.clear();
    reassembler.reset();
}
