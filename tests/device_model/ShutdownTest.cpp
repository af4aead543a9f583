// Shutting down while console jobs are still running: the framework deletes the singletons in the
// reverse order of their creation, and the pages create PodcastComms before anything else.

#include "MessageLoop.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "sim/ConsoleSimulator.h"
#include "support/PrivateBus.h"

#include <gtest/gtest.h>

TEST (Shutdown, RunningJobsNeverOutliveTheDeviceObject)
{
    testsupport::PrivateBus bus;
    sim::ConsoleSimulator console;
    console.setReplyDelay (2);
    ASSERT_TRUE (console.plug());

    auto* comms = PodcastComms::getInstance();
    DeviceManager::getInstance()->startThread();
    ASSERT_TRUE (devicetest::pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));

    comms->requestAllPadData();
    ASSERT_TRUE (devicetest::pumpUntil ([&] { return console.commandLog().size() > 20; }));

    juce::DeletedAtShutdown::deleteAll();

    EXPECT_EQ (PodcastComms::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (DeviceManager::getInstanceWithoutCreating(), nullptr);
    console.unplug();
}
