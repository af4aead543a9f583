#pragma once

#include "sim/VirtualHidDevice.h"

namespace sim
{
/** A loopback device: every output report comes back as an input report with the same bytes. It
    proves the bus and the tool without any product's protocol. */
class EchoDevice final : public VirtualHidDevice
{
public:
    explicit EchoDevice (std::uint16_t productId = 0x00EE, int reportLength = 65, int interfaceNumber = 0);
    ~EchoDevice() override;

protected:
    void onOutputReport (const std::uint8_t* data, std::size_t length) override;
};
}
