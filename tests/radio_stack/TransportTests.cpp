#include "radio_stack/StackLoop.h"
#include "radio_stack/TraceCapture.h"

#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include "engine/radio/GfApiTrace.h"
#include "engine/radio/GfMailFields.h"
#include "engine/radio/GfWinHidDriver.h"
#include "platform/VendorId.h"
#include "sim/EchoDevice.h"
#include "sim/RadioModuleDevice.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace radiotest;
using testsupport::millisecondsFor;
using testsupport::waitUntil;

namespace
{
constexpr std::uint16_t hwTestRequest = 0xF066, hwTestConfirm = 0xF067;

/** Asks the module for its firmware version when it starts, as the updater does, and keeps the
    answer. */
class VersionReader : public GfDescriptor
{
public:
    VersionReader() : GfDescriptor (gfComponentBaseName, "VersionReader", 3) {}

    std::atomic<int> version { 0 };
    std::atomic<int> stalls { 0 };

    std::uint8_t start() override
    {
        version = 0;
        gfmail::Writer (0, hwTestRequest, 8).put16 (0).put16 (22).put16 (0).send();
        return RSS_SUCCESS;
    }

    void stop() override { version = 0; }

    void statusHook (std::uint8_t status) override
    {
        if (status == RSS_STALLED)
            ++stalls;
    }

    std::vector<Subscription> subscriptions() override
    {
        return { { hwTestConfirm, 8, [this] (const std::uint8_t* mail, std::size_t) {
                      if ((mail[2] | mail[3] << 8) == 22)
                          version = mail[6] | mail[7] << 8;
                  } } };
    }
};

sim::RadioModuleDevice::Options unit (int number)
{
    sim::RadioModuleDevice::Options options;
    options.unit = number;
    return options;
}

int hardwareTests (const sim::RadioModuleDevice& module)
{
    int count = 0;
    for (const auto& mail : module.mails())
        if (mail.bytes.size() == 8 && (mail.bytes[0] | mail.bytes[1] << 8) == hwTestRequest && mail.programId == 0)
            ++count;
    return count;
}

class Transport : public ::testing::Test
{
protected:
    void start() { loop.start ({ &driver, &apiTrace, &reader }); }

    // The stack stops before the components it runs go; a failure shows what the stack traced.
    void TearDown() override
    {
        loop.stop();
        if (HasFailure())
            for (const auto& line : trace.lines())
                std::printf ("trace: %s\n", line.c_str());
    }

    bool waitForState (int state, int timeoutMs = 3000)
    {
        return waitUntil ([&] { return loop.lastState() == state; }, timeoutMs);
    }

    bool waitForVersion (int timeoutMs = 3000)
    {
        return waitUntil ([&] { return reader.version == sim::RadioModuleDevice::defaultVersion; }, timeoutMs);
    }

    std::vector<std::string> knownSerials() const
    {
        std::vector<std::string> serials;
        for (const auto& device : driver.knownDevices())
            serials.push_back (device.serial);
        return serials;
    }

    testsupport::PrivateBus bus;
    TraceCapture trace;
    StackLoop loop;
    GfWinHidDriver driver { loop, 20 };
    GfApiTrace apiTrace;
    VersionReader reader;
};
}

TEST_F (Transport, OnlyAnInterfaceOfTheRadioUsagePageMarkedEaiIsTaken)
{
    sim::EchoDevice other;
    auto wrongMarker = unit (2);
    wrongMarker.marker = "XYZ";
    auto noMarker = unit (3);
    noMarker.marker.reset();
    sim::RadioModuleDevice notRadio (wrongMarker), unmarked (noMarker), module (unit (1));
    for (auto* device : std::initializer_list<sim::VirtualHidDevice*> { &other, &notRadio, &unmarked, &module })
        ASSERT_TRUE (device->plug());

    start();
    ASSERT_TRUE (waitForVersion());
    EXPECT_EQ (loop.states(), (std::vector<int> { 1, 2, 3, 4 }));

    // Every interface of the radio usage page is looked at; the one without the string says so.
    char line[64];
    std::snprintf (line, sizeof (line), "WinHid: EAI not found for %04X:%04X", platform::vantVendorId, sim::RadioModuleDevice::productId);
    ASSERT_TRUE (waitUntil ([&] { return notRadio.connectionCount() == 1 && unmarked.connectionCount() == 1 && trace.contains (line); }, 3000));
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    EXPECT_EQ (other.connectionCount(), 0);
    EXPECT_EQ (knownSerials(), (std::vector<std::string> { "SIM-RADIO-1" }));
    EXPECT_EQ (driver.knownDevices()[0].id, static_cast<std::uint32_t> (platform::vantVendorId) << 16 | sim::RadioModuleDevice::productId);
    EXPECT_EQ (driver.knownDevices()[0].name, "Vant Skylet radio module");
    EXPECT_EQ (driver.connectedDeviceName(), "Vant Skylet radio module");


    // The request went out as one framed mail and nothing else reached the module.
    EXPECT_EQ (hardwareTests (module), 1);
    EXPECT_EQ (module.mails().size(), 1u);
    EXPECT_EQ (notRadio.mails().size() + unmarked.mails().size(), 0u);
}

TEST_F (Transport, UnpluggingStopsTheComponentsAndPluggingStartsThemAgain)
{
    sim::RadioModuleDevice module (unit (1));
    ASSERT_TRUE (module.plug());
    start();
    ASSERT_TRUE (waitForVersion());

    // The reader meets the failed device at once and pauses; closing it must not wait that out.
    const auto gone = millisecondsFor ([&] {
        module.unplug();
        ASSERT_TRUE (waitForState (2));
    });
    // Waiting out the pause takes all of its 2000 ms from the failure on: anything shorter shows
    // that closing did not wait for it, with two seconds of room for a busy machine.
    EXPECT_LT (gone, 2000) << "closing waited out the reader's 2000 ms pause";
    EXPECT_EQ (reader.stalls, 1);
    EXPECT_EQ (gfActiveDriver(), nullptr);
    EXPECT_TRUE (driver.knownDevices().empty());
    EXPECT_TRUE (trace.contains ("GfWinHidDriver device absent."));

    EXPECT_EQ (reader.version, 0);
    ASSERT_TRUE (module.plug());
    ASSERT_TRUE (waitForVersion());
    EXPECT_EQ (loop.states(), (std::vector<int> { 1, 2, 3, 4, 2, 3, 4 }));
    EXPECT_EQ (hardwareTests (module), 2);

    const auto stopped = millisecondsFor ([&] { loop.stop(); });
    EXPECT_LT (stopped, 1500) << "well short of the reader's 2000 ms pause";
    EXPECT_EQ (reader.stalls, 2);
    EXPECT_EQ (loop.states().back(), 0);
    // The module sees the closed handle on its own device thread.
    EXPECT_TRUE (waitUntil ([&] { return module.connectionCount() == 0; }, 3000));
}

TEST_F (Transport, ASecondModuleIsListedButWaitsForItsNextArrival)
{
    sim::RadioModuleDevice first (unit (1)), second (unit (2));
    ASSERT_TRUE (first.plug());
    start();
    ASSERT_TRUE (waitForVersion());

    ASSERT_TRUE (second.plug());
    ASSERT_TRUE (waitUntil ([&] { return driver.knownDevices().size() == 2; }, 3000));
    EXPECT_EQ (hardwareTests (second), 0);

    first.unplug();
    ASSERT_TRUE (waitForState (2));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (loop.lastState(), 2);
    EXPECT_EQ (knownSerials(), (std::vector<std::string> { "SIM-RADIO-2" }));
    EXPECT_EQ (driver.connectedDeviceName(), "");

    second.unplug();
    ASSERT_TRUE (waitUntil ([&] { return driver.knownDevices().empty(); }, 3000));
    ASSERT_TRUE (second.plug());
    ASSERT_TRUE (waitForVersion());
    EXPECT_EQ (hardwareTests (second), 1);
}

TEST_F (Transport, FirstEnumerationWithoutAModuleIsReported)
{
    start();
    ASSERT_TRUE (waitUntil ([&] { return loop.states() == std::vector<int> { 1, 2, 2 }; }, 3000));
}

TEST_F (Transport, NoDeviceEventIsLostWhileTheyPileUp)
{
    sim::RadioModuleDevice first (unit (1));
    ASSERT_TRUE (first.plug());
    start();
    ASSERT_TRUE (waitForVersion());

    // While the stack's work is held up, the module leaves and many more arrive after it.
    std::vector<std::unique_ptr<sim::RadioModuleDevice>> others;
    {
        std::lock_guard<std::recursive_mutex> holdUp (gfLock());
        first.unplug();
        ASSERT_TRUE (waitUntil ([&] { return first.connectionCount() == 0; }, 3000));
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        for (int i = 2; i <= 20; ++i)
        {
            others.push_back (std::make_unique<sim::RadioModuleDevice> (unit (i)));
            ASSERT_TRUE (others.back()->plug());
        }
        ASSERT_TRUE (waitUntil ([&] {
            return std::all_of (others.begin(), others.end(), [] (const auto& m) { return m->connectionCount() > 0; });
        }, 5000));
    }

    // The removal was seen, so one of the newcomers is connected and every one is listed.
    ASSERT_TRUE (waitUntil ([&] { return driver.knownDevices().size() == others.size(); }, 3000));
    const auto states = loop.states();
    EXPECT_EQ (std::vector<int> (states.end() - 3, states.end()), (std::vector<int> { 2, 3, 4 }));
    const auto serials = knownSerials();
    EXPECT_EQ (std::count (serials.begin(), serials.end(), "SIM-RADIO-1"), 0);
    ASSERT_TRUE (waitForVersion());
    int asked = 0;
    for (const auto& module : others)
        asked += hardwareTests (*module);
    EXPECT_EQ (asked, 1);
}

// The vant-devsim program's radio module, as a demo runs it: its version reaches the stack, and its
// dump (one JSON line) lists the request it was sent.
TEST_F (Transport, TheToolsRadioModuleAnswersThroughTheStack)
{
    juce::ChildProcess tool;
    const auto script = juce::String ("(sleep 2; echo dump; echo quit) | ") + VANT_DEVSIM + " radio --version 0x116";
    ASSERT_TRUE (tool.start (juce::StringArray { "/bin/sh", "-c", script }));

    start();
    EXPECT_TRUE (waitUntil ([&] { return reader.version == 0x116; }, 5000));

    const auto output = tool.readAllProcessOutput();
    EXPECT_TRUE (tool.waitForProcessToFinish (5000));
    EXPECT_EQ (tool.getExitCode(), 0u);

    const auto line = output.fromFirstOccurrenceOf ("{", true, false).upToFirstOccurrenceOf ("\n", false, false);
    const auto dump = juce::JSON::parse (line);
    EXPECT_EQ (dump["version"], juce::var ("116"));
    ASSERT_EQ (dump["mails"].size(), 1);
    EXPECT_EQ (dump["mails"][0]["primitive"], juce::var ("f066"));
    EXPECT_EQ (dump["mails"][0]["bytes"], juce::var ("66f0000016000000"));
}
