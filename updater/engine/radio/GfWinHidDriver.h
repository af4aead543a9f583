#pragma once

#include "engine/radio/GfDescriptor.h"
#include "engine/radio/GfEvent.h"
#include "engine/radio/GfMail.h"
#include "engine/radio/HidFraming.h"
#include "engine/radio/HidIo.h"
#include "engine/radio/HidNot.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class GfWaitHost;

/** The radio-module stack's HID driver: it learns of modules from HidNot, keeps one module's
    interface open, sends every mail as a frame in output reports and hands every reassembled frame
    to the runtime. init and exit run with the stack's start and stop; the two event handlers run
    where the wait host runs the stack's work. */
class GfWinHidDriver final : public GfDescriptor
{
public:
    /** The indexed string that marks a radio module, and the text it begins with. */
    static constexpr int markerStringIndex = 82;
    static constexpr const char* markerText = "EAI";

    explicit GfWinHidDriver (GfWaitHost& host, int pollIntervalMs = 100);
    ~GfWinHidDriver() override;

    struct KnownDevice
    {
        int handleId = 0;
        std::string name;     // manufacturer, " ", product; at most 49 characters
        std::string serial;   // at most 19 characters
        std::uint32_t id = 0; // vendor id << 16 | product id
    };
    std::vector<KnownDevice> knownDevices() const;

    /** The connected module's name; empty when none is connected. */
    std::string connectedDeviceName() const;

    /** Filters for the module to connect: vendor id << 16 | product id (-1 any) and a name (empty
        any). */
    std::int64_t idFilter = -1;
    std::string nameFilter;

    void init() override { winHidInit(); }
    void exit() override { winHidShutdown(); }
    bool send (const GfMail& mail) override { return winHidSend (mail.frame.data(), mail.frame.size()); }

    void winHidInit();
    void winHidShutdown();
    bool winHidSend (const std::uint8_t* frame, std::size_t length);
    void winHidOnReceive();
    void winHidOnWritten();
    void winHidOnDeviceEvent();

private:
    struct Connected
    {
        int handleId = 0;
        std::unique_ptr<HidIo> io;
        std::string name;
    };

    void deviceArrived (const HidNot::Event& event);
    void deviceRemoved (const HidNot::Event& event);
    void disconnect();

    GfWaitHost& waitHost;
    const int pollMs;
    GfEvent receiveEvent, writtenEvent, deviceEvent;
    std::unique_ptr<HidNot> notifier;
    bool running = false;

    std::mutex eventLock;
    std::deque<HidNot::Event> deviceEvents;   // a queue: no event is ever overwritten

    // The known list, the connected module and the reassembly are used under the runtime's lock.
    std::vector<KnownDevice> known;
    Connected connected;
    std::atomic<HidIo*> connectedIo { nullptr };
    FrameReassembler reassembler;
};
