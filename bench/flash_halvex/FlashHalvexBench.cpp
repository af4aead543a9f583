// How long the updater takes to write the Halvex Pro image into the simulated console that answers
// at once, beside the peer: the same number of reports of the same sizes sent over the virtual bus
// and answered, with nothing else done. Prints the ratio peer / updater (1.0 means the updater adds
// nothing to the bus's own cost; the target is at least 0.8), and the ratio against the link the
// console really has: the time a USB full-speed link (64 bytes per millisecond) needs for the same
// report bytes, both ways, over the updater's time (target at least 2: the updater can never be
// what holds a real flash back).

#include "../support/BenchSupport.h"
#include "engine/DeviceManager.h"
#include "platform/VendorId.h"
#include "sim/UsbProductDevice.h"

#include <cstdio>
#include <cstdlib>

namespace
{
/** The peer's device: answers every output report with one 10-byte input report. */
class AnsweringDevice final : public sim::VirtualHidDevice
{
public:
    AnsweringDevice (int outputReportLength)
        : VirtualHidDevice (platform::hid::matchText (platform::vantVendorId, 0x00AB) + "&bench", describe (outputReportLength))
    {
    }

    ~AnsweringDevice() override { unplug(); }

protected:
    void onOutputReport (const std::uint8_t* data, std::size_t) override
    {
        sendInputReport ({ 1, data[1], 'A', 0, 0, 0, 0, 0, 0, 0 });
    }

private:
    static sim::DeviceDescriptor describe (int outputReportLength)
    {
        sim::DeviceDescriptor d;
        d.vendorId = platform::vantVendorId;
        d.productId = 0x00AB;
        d.inputReportLength = 10;
        d.outputReportLength = outputReportLength;
        return d;
    }
};

struct Traffic
{
    int reports = 0;
    long long hostBytes = 0;
    long long deviceBytes = 0;
};

double flashOnce (Traffic& traffic)
{
    sim::UsbProductDevice::Options options;
    options.kind = sim::UsbProductDevice::Kind::halvexPro;
    options.startInBootloader = true;
    sim::UsbProductDevice console (options);
    console.plug();

    auto updater = DeviceManager::createUpdater ("Halvex Pro");
    std::atomic<int> progress { 0 };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const bool ok = updater->update (progress);
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    if (! ok || ! console.flashEqualsImage())
    {
        std::fprintf (stderr, "the update failed\n");
        std::exit (1);
    }

    traffic = {};
    for (const auto& entry : console.log())
    {
        if (entry.fromHost)
        {
            ++traffic.reports;
            traffic.hostBytes += static_cast<long long> (entry.bytes.size());
        }
        else
            traffic.deviceBytes += static_cast<long long> (entry.bytes.size());
    }
    return took;
}

double pingPongOnce (int reports, int outputReportLength)
{
    AnsweringDevice device (outputReportLength);
    device.plug();

    const auto handle = benchsupport::openInterface (0x00AB);
    if (handle == nullptr)
    {
        std::fprintf (stderr, "the peer's device is missing\n");
        std::exit (1);
    }

    std::vector<std::uint8_t> report (static_cast<size_t> (outputReportLength), 0x5A);
    report[0] = 3;
    std::uint8_t answer[10];

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < reports; ++i)
    {
        if (handle->write (report.data(), report.size(), 2000) != platform::hid::IoResult::done
            || handle->read (answer, sizeof (answer), 2000) != platform::hid::IoResult::done)
        {
            std::fprintf (stderr, "the ping-pong broke at report %d\n", i);
            std::exit (1);
        }
    }
    return juce::Time::getMillisecondCounterHiRes() - start;
}
}

int main()
{
    const auto bus = juce::File::createTempFile ("vant-bench-bus");
    bus.createDirectory();
    setenv ("VANT_HID_BUS", bus.getFullPathName().toRawUTF8(), 1);

    // The best of a few alternating runs of each, so a busy moment of the machine does not decide
    // the ratio.
    constexpr int runs = 10;
    Traffic traffic;
    double flash = 1.0e9, pingPong = 1.0e9;
    for (int i = 0; i < runs; ++i)
    {
        flash = std::min (flash, flashOnce (traffic));
        pingPong = std::min (pingPong, pingPongOnce (traffic.reports, 1025));
    }

    bus.deleteRecursively();

    const auto bytes = traffic.hostBytes + traffic.deviceBytes;
    std::printf ("Halvex Pro image, %d reports, %lld bytes to the console, %lld back\n", traffic.reports,
                 traffic.hostBytes, traffic.deviceBytes);
    std::printf ("  updater flash           %9.1f ms\n", flash);
    std::printf ("  peer: raw bus ping-pong %9.1f ms\n", pingPong);
    std::printf ("  ratio peer / updater    %9.2f (target >= 0.80)\n", pingPong / flash);
    const double link = static_cast<double> (bytes) / 64.0;
    std::printf ("  USB full speed, 64 bytes/ms, same bytes: %.1f ms\n", link);
    std::printf ("  ratio link / updater    %9.2f (target >= 2)\n", link / flash);
    return 0;
}
