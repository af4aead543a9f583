#include "device_model/MessageLoop.h"
#include "support/PrivateBus.h"
#include "support/UnopenableInterface.h"
#include "support/WaitUntil.h"

#include "device/DeviceManager.h"
#include "sim/ConsoleSimulator.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>

using devicetest::pumpFor;
using devicetest::pumpUntil;
using testsupport::waitUntil;

namespace
{
using Console = sim::ConsoleSimulator;

/** Records every call it gets, with what the device showed at that moment. */
struct RecordingListener : public DeviceManagerListener
{
    struct Call
    {
        bool connected;
        bool onMessageThread;
        bool versionMissing;
        bool alternateIdentity;
    };

    explicit RecordingListener (DeviceManager& m, std::vector<RecordingListener*>* order = nullptr)
        : manager (m), callOrder (order)
    {
    }

    void deviceConnectionChanged (juce::String, bool connected) override
    {
        auto& device = manager.getDevice();
        calls.push_back ({ connected, juce::MessageManager::existsAndIsCurrentThread(), device.isVersionMissing(),
                           device.isAlternateIdentity() });

        if (callOrder != nullptr)
            callOrder->push_back (this);

        if (removeSelfWhenCalled)
            manager.removeListener (this);
    }

    void deviceOpenRefused (juce::String reason) override { refusals.add (reason); }

    DeviceManager& manager;
    std::vector<RecordingListener*>* callOrder;
    std::vector<Call> calls;
    juce::StringArray refusals;
    bool removeSelfWhenCalled = false;
};

class DeviceManagerTest : public ::testing::Test
{
protected:
    DeviceManagerTest() { manager.addListener (&listener); }
    ~DeviceManagerTest() override
    {
        manager.removeListener (&listener);
        manager.stopThread();
    }

    static constexpr const char* permissionSentence = "Permission denied opening the console: install the udev rule.";

    testsupport::PrivateBus bus;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Console console;
    // Stands for the platform's answer to why the thread's last open failed: a refusal for want
    // of permission while set.
    std::atomic<bool> opensRefused { false };
    DeviceManager manager { [this]() -> std::optional<std::string> {
        if (opensRefused)
            return permissionSentence;
        return std::nullopt; } };
    RecordingListener listener { manager };
};

TEST_F (DeviceManagerTest, StartingUnpluggedReportsFalseOnceThenNothing)
{
    manager.startThread();
    EXPECT_EQ (manager.getState(), DeviceManager::stateWatching);
    ASSERT_TRUE (pumpUntil ([&] { return ! listener.calls.empty(); }, 2000));
    pumpFor (1000);

    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_FALSE (listener.calls[0].connected);
    EXPECT_TRUE (listener.calls[0].onMessageThread);
    EXPECT_FALSE (manager.isConnected());
}

TEST_F (DeviceManagerTest, PluggingInOpensTheConsoleAndReadsItsVersionBeforeTelling)
{
    console.setFirmwareVersion ({ 1, 4, 2, 0, 0, 0 });
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 1; }, 2000));

    ASSERT_TRUE (console.plug());
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 2; }, 2000));

    const auto call = listener.calls[1];
    EXPECT_TRUE (call.connected);
    EXPECT_TRUE (call.onMessageThread);
    EXPECT_FALSE (call.versionMissing);
    EXPECT_FALSE (call.alternateIdentity);
    EXPECT_TRUE (manager.isConnected());
    EXPECT_EQ (manager.getDevice().getMinorVersion(), 4);
    EXPECT_EQ (manager.getDevice().getPatchVersion(), 2);

    // Nothing changes, nothing more is told.
    pumpFor (600);
    EXPECT_EQ (listener.calls.size(), 2u);

    console.unplug();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 3; }, 2000));
    EXPECT_FALSE (listener.calls[2].connected);
    EXPECT_TRUE (listener.calls[2].versionMissing);
    EXPECT_FALSE (manager.getDevice().isOpen());
}

TEST_F (DeviceManagerTest, TheSecondIdentitySetsTheAlternateFlagUntilTheConsoleGoes)
{
    console.setProductId (Console::alternateProductId);
    ASSERT_TRUE (console.plug());
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 1; }, 2000));

    EXPECT_TRUE (listener.calls[0].connected);
    EXPECT_TRUE (listener.calls[0].alternateIdentity);
    EXPECT_FALSE (listener.calls[0].versionMissing);
    EXPECT_NE (manager.getDevice().getRecord().getPath().find ("pid_0019"), std::string::npos);

    console.unplug();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 2; }, 2000));
    EXPECT_FALSE (listener.calls[1].connected);
    EXPECT_FALSE (manager.getDevice().isAlternateIdentity());
}

TEST_F (DeviceManagerTest, UnpluggingDuringAnExchangeFailsItQuickly)
{
    ASSERT_TRUE (console.plug());
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 1 && listener.calls[0].connected; }, 2000));

    // The console stops answering; a job's exchange is left waiting for its reply.
    console.dropReplies (100);
    std::atomic<bool> finished { false };
    std::uint32_t answer = 1;
    juce::uint32 finishedAt = 0;
    std::thread job ([&] {
        answer = manager.getDevice().getFreeMemory();
        finishedAt = juce::Time::getMillisecondCounter();
        finished = true;
    });

    EXPECT_TRUE (waitUntil ([&] { return console.commandLog().size() >= 2; }, 10000));   // version query, then ours
    const auto unpluggedAt = juce::Time::getMillisecondCounter();
    console.unplug();

    EXPECT_TRUE (pumpUntil ([&] { return finished && listener.calls.size() == 2; }, 20000));
    job.join();
    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (answer, 0u);
    EXPECT_LT (finishedAt - unpluggedAt, 2500u) << "well short of the 4999 ms reply wait it was in";
    EXPECT_FALSE (listener.calls[1].connected);
}

TEST_F (DeviceManagerTest, AConsoleBackBeforeTheNextProbeIsOpenedAfresh)
{
    ASSERT_TRUE (console.plug());
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 1 && listener.calls[0].connected; }, 2000));

    // Out and in again between two probes: the old connection is dead although the console is
    // present at the same path. The next exchange (a poll, say) finds that out.
    console.unplug();
    ASSERT_TRUE (console.plug());
    auto freeMemory = [&] {
        std::uint32_t answer = 0;
        std::thread job ([&] { answer = manager.getDevice().getFreeMemory(); });
        job.join();
        return answer;
    };
    freeMemory();

    // Listeners hear the console go and come back, and it answers again.
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() >= 3 && listener.calls.back().connected; }, 3000));
    EXPECT_FALSE (listener.calls[1].connected);
    EXPECT_FALSE (listener.calls.back().versionMissing);
    EXPECT_GT (freeMemory(), 0u);
}

TEST_F (DeviceManagerTest, StopThreadDuringAVersionWaitReturnsPromptlyAndFreesTheLock)
{
    console.setVersionAnswered (false);
    ASSERT_TRUE (console.plug());
    manager.startThread();
    ASSERT_TRUE (waitUntil ([&] { return ! console.commandLog().empty(); }, 10000));
    juce::Thread::sleep (300);   // well inside the 5000 ms wait

    // Stopping kills a thread that has not ended 500 ms after it was asked to: this one ended on
    // its own and closed the record; nobody holds the device lock.
    manager.stopThread();
    EXPECT_FALSE (manager.getDevice().isOpen());
    std::atomic<bool> lockFree { false };
    std::thread other ([&] {
        lockFree = manager.getDevice().getLock().tryEnter();
        if (lockFree)
            manager.getDevice().getLock().exit();
    });
    other.join();
    EXPECT_TRUE (lockFree);

    // The version query was in flight: nobody hears of the connection.
    pumpFor (100);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (DeviceManagerTest, ListenersAreCalledLastRegisteredFirst)
{
    std::vector<RecordingListener*> order;
    RecordingListener first (manager, &order), second (manager, &order), third (manager, &order);
    manager.addListener (&first);
    manager.addListener (&second);
    manager.addListener (&third);
    second.removeSelfWhenCalled = true;

    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return order.size() == 3; }, 2000));
    EXPECT_EQ (order, (std::vector<RecordingListener*> { &third, &second, &first }));

    // second removed itself during its call and hears nothing more.
    ASSERT_TRUE (console.plug());
    ASSERT_TRUE (pumpUntil ([&] { return order.size() == 5; }, 2000));
    EXPECT_EQ (second.calls.size(), 1u);
    EXPECT_EQ (first.calls.size(), 2u);

    manager.removeListener (&first);
    manager.removeListener (&third);
}

TEST_F (DeviceManagerTest, RestartingTheThreadReportsThePresenceAgain)
{
    ASSERT_TRUE (console.plug());
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 1; }, 2000));

    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 2; }, 2000));
    EXPECT_TRUE (listener.calls[1].connected);
    EXPECT_FALSE (listener.calls[1].versionMissing);
}
} // namespace

// Without the rule that gives the user the console's node (or in the moment before it applies) the
// open is refused: that is no connection, the reason is told once, and the console is opened on a
// later pass once access is granted, without being plugged in again.
TEST_F (DeviceManagerTest, AConsoleThatRefusesToOpenIsNoConnectionItsReasonIsToldOnceAndItIsOpenedLater)
{
    opensRefused = true;
    testsupport::UnopenableInterface refusing (bus.path(), MixdeckDevice::productId);
    ASSERT_TRUE (refusing.isListening());

    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return ! listener.refusals.isEmpty(); }, 3000));
    // Several more passes, each failing again; a new thread of the same manager fails too.
    pumpFor (600);
    manager.startThread();
    pumpFor (600);

    ASSERT_FALSE (listener.calls.empty());
    for (const auto& call : listener.calls)
        EXPECT_FALSE (call.connected);
    EXPECT_FALSE (manager.isConnected());
    EXPECT_EQ (listener.refusals, juce::StringArray (permissionSentence));

    // Access granted: the console's identity never went away, and the next pass opens it.
    const auto before = listener.calls.size();
    console.setFirmwareVersion ({ 1, 4, 2, 0, 0, 0 });
    ASSERT_TRUE (console.plug());
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() > before; }, 3000));
    EXPECT_TRUE (listener.calls.back().connected);
    EXPECT_FALSE (listener.calls.back().versionMissing);
    EXPECT_TRUE (manager.isConnected());
    EXPECT_EQ (listener.refusals.size(), 1);
}

namespace
{
/** Hears the thread's news on the thread itself, with how many passes had been refused when a
    refusal was told. */
struct PassListener : public HidDeviceThreadListener
{
    explicit PassListener (const std::atomic<int>& passes) : refusedPasses (passes) {}

    void connectionChanged (bool isConnected) override { connected = isConnected; }

    void openRefused (const std::string&) override
    {
        passesWhenTold = refusedPasses.load();
        ++timesTold;
    }

    const std::atomic<int>& refusedPasses;
    std::atomic<bool> connected { false };
    std::atomic<int> timesTold { 0 }, passesWhenTold { 0 };
};
} // namespace

// udev gives the user a console's node just after the node appears, so a refusal of the first
// passes is no news: one is told once it has lasted a second of passes, and only once.
TEST_F (DeviceManagerTest, ARefusalIsToldOnceItHasLastedASecondOfPasses)
{
    constexpr int passesToTell = HidDeviceThread::refusedPassesBeforeTelling;
    static_assert (passesToTell * HidDeviceThread::probeIntervalMs > 1000);

    struct Case
    {
        const char* what;
        int openedAfterPasses;   // 0: never
    };

    for (const auto c : { Case { "lasting", 0 }, Case { "granted within the second", passesToTell - 1 } })
    {
        SCOPED_TRACE (c.what);
        auto refusing = std::make_unique<testsupport::UnopenableInterface> (bus.path(), MixdeckDevice::productId);
        ASSERT_TRUE (refusing->isListening());
        Console openable;

        // Each call stands for one refused pass; granting access there puts the console in place
        // of the refusing node before the next pass.
        std::atomic<int> refusedPasses { 0 };
        PassListener passes (refusedPasses);
        MixdeckDevice device;
        int progress = 0;
        HidDeviceThread thread (passes, device, &progress, [&]() -> std::optional<std::string> {
            if (++refusedPasses == c.openedAfterPasses)
            {
                refusing = nullptr;
                EXPECT_TRUE (openable.plug());
            }
            return permissionSentence; });
        thread.startThread();

        if (c.openedAfterPasses == 0)
        {
            ASSERT_TRUE (waitUntil ([&] { return passes.timesTold > 0; }, 20000));
            EXPECT_EQ (passes.passesWhenTold, passesToTell);
            ASSERT_TRUE (waitUntil ([&] { return refusedPasses >= passesToTell + 3; }, 20000));
            EXPECT_EQ (passes.timesTold, 1) << "told once however long it lasts";
        }
        else
        {
            ASSERT_TRUE (waitUntil ([&] { return passes.connected.load(); }, 20000));
            EXPECT_EQ (refusedPasses, c.openedAfterPasses);
            EXPECT_EQ (passes.timesTold, 0);
        }

        EXPECT_TRUE (thread.stopThread (HidDeviceThread::stopTimeoutMs));
    }
}

// A refusal and the console's opening may reach the message thread together: the console is
// connected, and the refusal is not passed on (a later one still is).
TEST_F (DeviceManagerTest, ARefusalTheConsoleHasOpenedSinceIsNotPassedOn)
{
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 1; }, 2000));

    // As the thread would tell them, before the message thread gets to either.
    manager.openRefused (permissionSentence);
    manager.connectionChanged (true);
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 2; }, 2000));
    EXPECT_TRUE (listener.calls[1].connected);
    pumpFor (100);
    EXPECT_TRUE (listener.refusals.isEmpty());

    manager.connectionChanged (false);
    manager.openRefused (permissionSentence);
    ASSERT_TRUE (pumpUntil ([&] { return ! listener.refusals.isEmpty(); }, 2000));
    EXPECT_EQ (listener.refusals, juce::StringArray (permissionSentence));
}

// On hidraw a removed console's node stays taken while the program holds a descriptor on it, and
// the console comes back under another: the connection is closed as soon as the console is seen
// gone, before it is opened again. Here the console leaves the bus's listing while its
// connections stay, as a kernel's node goes while descriptors stay open.
TEST_F (DeviceManagerTest, AConsoleSeenGoneIsLeftNoConnection)
{
    ASSERT_TRUE (console.plug());
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 1 && listener.calls[0].connected; }, 2000));
    ASSERT_TRUE (waitUntil ([&] { return console.connectionCount() == 1; }, 10000));

    ASSERT_TRUE (juce::File (console.descriptorPath()).deleteFile());
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls.size() == 2; }, 5000));
    EXPECT_FALSE (listener.calls[1].connected);
    EXPECT_TRUE (waitUntil ([&] { return console.connectionCount() == 0; }, 10000));
    EXPECT_EQ (listener.calls.size(), 2u);
}
