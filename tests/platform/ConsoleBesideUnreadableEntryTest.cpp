// The companion's connection thread with a hidraw entry that cannot be read (a node removed while
// it is listed) beside the console: the console is still found and opened, and the thread goes on
// watching.

#include "FakeHidraw.h"

#include "device_model/MessageLoop.h"
#include "support/PrivateBus.h"

#include "device/DeviceManager.h"
#include "platform/VendorId.h"
#include "sim/ConsoleSimulator.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
struct ConnectionListener : public DeviceManagerListener
{
    void deviceConnectionChanged (juce::String, bool connected) override { calls.push_back (connected); }

    std::vector<bool> calls;
};
} // namespace

TEST (ConsoleBesideUnreadableEntry, TheConsoleIsConnectedAndTheThreadGoesOnWatching)
{
    testsupport::PrivateBus bus;
    testsupport::FakeHidraw kernel;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // An entry of the console's own identity, so that the probe reads its descriptor.
    testsupport::FakeHidraw::DeviceSpec spec;
    spec.vendorId = platform::vantVendorId;
    spec.reportDescriptor = testsupport::vendorDescriptor ({ { 'i', 4, 64 }, { 'o', 5, 64 } });
    kernel.plug (0, spec).makeDescriptorUnreadable (true);

    sim::ConsoleSimulator console;
    console.setFirmwareVersion ({ 1, 4, 2, 0, 0, 0 });
    ASSERT_TRUE (console.plug());

    DeviceManager manager;
    ConnectionListener listener;
    manager.addListener (&listener);
    manager.startThread();

    ASSERT_TRUE (devicetest::pumpUntil ([&] { return ! listener.calls.empty() && listener.calls.back(); }, 3000));
    EXPECT_TRUE (manager.getDevice().isOpen());
    EXPECT_EQ (manager.getDevice().getPatchVersion(), 2);

    // The thread is still there: a replug is seen.
    console.unplug();
    ASSERT_TRUE (devicetest::pumpUntil ([&] { return ! listener.calls.back(); }, 3000));
    ASSERT_TRUE (console.plug());
    ASSERT_TRUE (devicetest::pumpUntil ([&] { return listener.calls.back(); }, 3000));
    EXPECT_EQ (listener.calls, (std::vector<bool> { true, false, true }));

    manager.removeListener (&listener);
    manager.stopThread();
}
