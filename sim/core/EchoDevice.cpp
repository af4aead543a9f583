/*
 * A virtual HID device that sends each output report from the host back unchanged as an input
 * report. Its name joins the vendor and product match text with an interface suffix, and its input
 * and output reports share one length.
 */
#include "sim/EchoDevice.h"

#include "platform/Hid.h"
#include "platform/VendorId.h"

namespace sim
{
namespace
{
DeviceDescriptor echoDescriptor (std::uint16_t productId, int reportLength)
{
    DeviceDescriptor d;
    d.vendorId = platform::vantVendorId;
    d.productId = productId;
    d.versionNumber = 0x0100;
    d.inputReportLength = reportLength;
    d.outputReportLength = reportLength;
    d.manufacturer = "Vant";
    d.product = "Echo";
    return d;
}
}

EchoDevice::EchoDevice (std::uint16_t productId, int reportLength, int interfaceNumber)
    : VirtualHidDevice (platform::hid::matchText (platform::vantVendorId, productId) + "&mi_0" + std::to_string (interfaceNumber),
                        echoDescriptor (productId, reportLength))
{
}

EchoDevice::~EchoDevice()
{
    // Unplugging here joins the device thread while the override of onOutputReport still exists,
    // so no echo can reach a half-destroyed object.
    unplug();
}

void EchoDevice::onOutputReport (const std::uint8_t* data, std::size_t length)
{
    // This goes through sendInputReport, so a queued fault applies to the echo too.
    sendInputReport (std::vector<std::uint8_t> (data, data + length));
}
}
