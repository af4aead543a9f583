#pragma once

// A console stand-in that answers every output report with a fixed list of input reports, for the
// cases the real console simulator never produces (replies that run past a name's 16 bytes, bulk
// and information replies mixed with other reports).

#include "platform/Hid.h"
#include "platform/VendorId.h"
#include "sim/VirtualHidDevice.h"

#include <mutex>
#include <vector>

class ScriptedConsole final : public sim::VirtualHidDevice
{
public:
    ScriptedConsole()
        : VirtualHidDevice (platform::hid::matchText (platform::vantVendorId, 0x0011) + "&scripted", descriptor())
    {
    }

    ~ScriptedConsole() override { unplug(); }

    void setAnswers (std::vector<std::vector<std::uint8_t>> reports)
    {
        const std::lock_guard<std::mutex> guard (answerLock);
        answers = std::move (reports);
    }

    /** A 2049-byte report: id, then payload, then zeros. */
    static std::vector<std::uint8_t> report (std::uint8_t id, const std::vector<std::uint8_t>& payload)
    {
        std::vector<std::uint8_t> bytes (2049, 0);
        bytes[0] = id;
        std::copy (payload.begin(), payload.end(), bytes.begin() + 1);
        return bytes;
    }

protected:
    void onOutputReport (const std::uint8_t*, std::size_t) override
    {
        const std::lock_guard<std::mutex> guard (answerLock);
        for (const auto& answer : answers)
            sendInputReport (answer);
    }

private:
    static sim::DeviceDescriptor descriptor()
    {
        sim::DeviceDescriptor d;
        d.vendorId = platform::vantVendorId;
        d.productId = 0x0011;
        d.inputReportLength = 2049;
        d.outputReportLength = 2049;
        return d;
    }

    std::mutex answerLock;
    std::vector<std::vector<std::uint8_t>> answers;
};
