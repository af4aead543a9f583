// The time of 456 read exchanges (one full re-read of the console's pads and banks) through
// MixdeckDevice against the simulated console, beside a raw ping-pong of 456 report pairs of the
// same size over the same bus. Prints the ratio; the protocol layer should add at most 25%.

#include "../support/BenchSupport.h"
#include "device/MixdeckDevice.h"
#include "platform/Hid.h"
#include "sim/ConsoleSimulator.h"
#include "sim/EchoDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using benchsupport::best;
using benchsupport::median;

constexpr int exchanges = 456;
constexpr int rounds = 21;
constexpr int reportLength = 2049;
constexpr std::uint16_t echoProductId = 0x00EE;

double millisecondsFor (const std::function<bool()>& run)
{
    const auto start = std::chrono::steady_clock::now();

    if (! run())
    {
        std::fprintf (stderr, "an exchange failed\n");
        std::exit (1);
    }

    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// The 456 exchanges of a full re-read: per pad colour, style, name, size, checksum and size,
// normalise; per bank its name.
bool fullReread (MixdeckDevice& device)
{
    bool ok = true;

    for (std::uint8_t bank = 0; bank < 8; ++bank)
    {
        for (std::uint8_t pad = 0; pad < 8; ++pad)
        {
            const auto index = (std::uint8_t) (bank * 8 + pad);
            std::uint8_t r, g, b, style;
            juce::String name;
            ok = device.getPadColour (index, r, g, b) && ok;
            ok = device.getPadPlayStyle (index, style) && ok;
            ok = device.getPadName (index, name) && ok;
            device.getPadSize (index);
            device.getPadCrc (index);
            device.getPadSize (index);
            device.getPadNormalise (index);
        }

        juce::String bankName;
        ok = device.getBankName (bank, bankName) && ok;
    }

    return ok;
}
} // namespace

int main()
{
    const auto bus = juce::File::createTempFile ("vant-bench-bus");
    bus.createDirectory();
    ::setenv ("VANT_HID_BUS", bus.getFullPathName().toRawUTF8(), 1);

    std::vector<double> raw, protocol;
    std::uint64_t slips = 0;
    {
        sim::EchoDevice echo (echoProductId, reportLength);
        sim::ConsoleSimulator console;

        if (! echo.plug() || ! console.plug())
            return 1;

        const auto handle = benchsupport::openInterface (echoProductId);

        MixdeckDevice device;

        if (handle == nullptr || ! device.connectDevice())
            return 1;

        // Alternate the two so that neither gains from running first.
        for (int round = 0; round < rounds; ++round)
        {
            raw.push_back (millisecondsFor ([&] { return benchsupport::rawPingPong (*handle, 5, exchanges, reportLength, 9); }));
            protocol.push_back (millisecondsFor ([&] { return fullReread (device); }));
            console.clearCommandLog();
            console.clearLog();
            echo.clearLog();
        }

        slips = device.getSlips();
    }
    bus.deleteRecursively();

    std::printf ("console_exchange: %d exchanges per round, %d rounds (best / median)\n", exchanges, rounds);
    std::printf ("  raw bus ping-pong (peer): %8.2f / %8.2f ms\n", best (raw), median (raw));
    std::printf ("  MixdeckDevice reads:      %8.2f / %8.2f ms\n", best (protocol), median (protocol));
    std::printf ("  ratio protocol / raw:     %8.3f / %8.3f  (target <= 1.25)\n", best (protocol) / best (raw),
                 median (protocol) / median (raw));

    // The fault-free path is what is measured: a round that met a fault would time its handling.
    std::printf ("  slips in the rounds:      %8llu\n", (unsigned long long) slips);
    return slips == 0 ? 0 : 1;
}
