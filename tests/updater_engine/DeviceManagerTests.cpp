#include "FakeHidraw.h"
#include "ProductFixture.h"

#include "support/UnopenableInterface.h"

#include <juce_events/juce_events.h>

namespace
{
struct RecordingListener : public DeviceManagerListener
{
    void deviceConnectionChanged (juce::String name, bool connected) override
    {
        calls.push_back ({ name, connected });
    }

    void deviceOpenRefused (juce::String reason) override { refusals.add (reason); }

    std::vector<std::pair<juce::String, bool>> calls;
    juce::StringArray refusals;
};

class DeviceManagerTest : public ProductFixture
{
protected:
    DeviceManagerTest() { manager.addListener (&listener); }
    ~DeviceManagerTest() override { manager.removeListener (&listener); }

    /** Runs the message loop until the condition holds; false when the time ran out. */
    bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    static constexpr const char* permissionSentence = "Permission denied opening the product: install the udev rule.";

    juce::ScopedJuceInitialiser_GUI gui;
    // Stands for the platform's answer to why a thread's last open failed: a refusal for want of
    // permission while set.
    std::atomic<bool> opensRefused { false };
    DeviceManager manager { [this]() -> std::optional<std::string> {
        if (opensRefused)
            return permissionSentence;
        return std::nullopt; } };
    RecordingListener listener;
};
}

TEST_F (DeviceManagerTest, WatchingReportsAbsenceOnceThenEachChange)
{
    ASSERT_TRUE (manager.selectProduct ("KQ-7"));
    EXPECT_EQ (manager.getState(), DeviceManager::watching);
    EXPECT_EQ (manager.getProductName(), "KQ-7");
    EXPECT_TRUE (manager.hasHidThread());

    ASSERT_TRUE (dispatchUntil ([&] { return ! listener.calls.empty(); }, 2000));
    dispatchUntil ([] { return false; }, 300);
    ASSERT_EQ (listener.calls.size(), 1u) << "the first turn reports once, then only changes";
    EXPECT_EQ (listener.calls[0], std::make_pair (juce::String ("KQ-7"), false));

    plugProduct (Kind::kq7, {}, false);
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isConnected(); }, 2000));
    ASSERT_TRUE (dispatchUntil ([&] { return listener.calls.size() == 2; }, 2000));
    EXPECT_EQ (listener.calls[1], std::make_pair (juce::String ("KQ-7"), true));
    EXPECT_TRUE (manager.getUpdater()->getDeviceVersion() == (FirmwareVersion { 1, 2, 2 }));

    device->unplug();
    ASSERT_TRUE (dispatchUntil ([&] { return ! manager.isConnected(); }, 2000));

    // A thread not ended 500 ms after the stop request would be killed and kept.
    manager.stopHidThread();
    EXPECT_FALSE (manager.hasHidThread());
    EXPECT_EQ (manager.getProductName(), "");
}

// Without the rule that gives the user the product's node (or in the moment before it applies) the
// open is refused: that is no connection, whose version would read as missing; the reason is told
// once per watch (a connect page shown anew hears it too), and the product is opened on a later
// turn once access is granted, without being plugged in again.
TEST_F (DeviceManagerTest, AProductThatRefusesToOpenIsNoConnectionItsReasonIsToldOnceAndItIsOpenedLater)
{
    opensRefused = true;
    const auto runningFirmware = static_cast<std::uint16_t> (makeUpdater (Kind::kq7).getProductId() - 1);
    testsupport::UnopenableInterface refusing (bus.path(), runningFirmware);
    ASSERT_TRUE (refusing.isListening());

    ASSERT_TRUE (manager.selectProduct ("KQ-7"));
    ASSERT_TRUE (dispatchUntil ([&] { return ! listener.refusals.isEmpty(); }, 3000));
    // More turns, each failing again; choosing the product anew starts a new watch, failing too.
    dispatchUntil ([] { return false; }, 300);
    ASSERT_TRUE (manager.selectProduct ("KQ-7"));
    ASSERT_TRUE (dispatchUntil ([&] { return listener.refusals.size() == 2; }, 3000));
    dispatchUntil ([] { return false; }, 300);

    ASSERT_FALSE (listener.calls.empty());
    for (const auto& call : listener.calls)
        EXPECT_FALSE (call.second);
    EXPECT_FALSE (manager.isConnected());
    EXPECT_EQ (listener.refusals, juce::StringArray (permissionSentence, permissionSentence));

    const auto before = listener.calls.size();
    plugProduct (Kind::kq7, {}, false);
    ASSERT_TRUE (dispatchUntil ([&] { return listener.calls.size() > before; }, 3000));
    EXPECT_TRUE (listener.calls.back().second);
    EXPECT_TRUE (manager.isConnected());
    EXPECT_TRUE (manager.getUpdater()->getDeviceVersion() == (FirmwareVersion { 1, 2, 2 }));
    EXPECT_EQ (listener.refusals.size(), 2);
}

// A product whose node is not yet the user's (the moment after it appears) is waited for, running
// its firmware or in its bootloader: the update goes on once it opens, instead of failing or
// waiting for ever with nothing written. Why it waits is told once, as the watch tells it, and
// does not end the run.
TEST_F (DeviceManagerTest, AnUpdateWaitsForAProductThatRefusesToBeOpened)
{
    opensRefused = true;
    int updates = 0;

    for (const bool inBootloader : { true, false })
    {
        SCOPED_TRACE (inBootloader ? "bootloader" : "running firmware");
        const auto identity = static_cast<std::uint16_t> (makeUpdater (Kind::kq7).getProductId() - (inBootloader ? 0 : 1));
        auto refusing = std::make_unique<testsupport::UnopenableInterface> (bus.path(), identity);
        ASSERT_TRUE (refusing->isListening());

        // What the watch says before the update starts is dropped with it, undelivered.
        ASSERT_TRUE (manager.selectProduct ("KQ-7"));
        manager.startUpdate();
        ++updates;

        // Turns go by, each open refused; the update neither ends nor starts writing.
        ASSERT_TRUE (dispatchUntil ([&] { return listener.refusals.size() == updates; }, 3000));
        dispatchUntil ([] { return false; }, 500);
        EXPECT_EQ (listener.refusals.size(), updates) << "told once";
        EXPECT_FALSE (manager.isDone());
        EXPECT_TRUE (manager.hasHidThread());
        EXPECT_LT (manager.getProgress(), 0);

        auto& product = plugProduct (Kind::kq7, {}, inBootloader);
        ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 20000));
        EXPECT_TRUE (manager.wasSuccessful());
        EXPECT_TRUE (product.flashEqualsImage());
        EXPECT_EQ (countEvents (product, "restart-request"), inBootloader ? 0 : 1);
        refusing = nullptr;
        product.unplug();
    }

    EXPECT_EQ (listener.refusals, juce::StringArray (permissionSentence, permissionSentence));
}

// A refusal and the product's opening may reach the message thread together: the product is
// connected, and the refusal, old news by then, is not passed on.
TEST_F (DeviceManagerTest, ARefusalTheProductHasOpenedSinceIsNotPassedOn)
{
    ASSERT_TRUE (manager.selectProduct ("KQ-7"));
    ASSERT_TRUE (dispatchUntil ([&] { return listener.calls.size() == 1; }, 2000));

    // As the watch would tell them, before the message thread gets to either.
    manager.openRefused (permissionSentence);
    manager.connectionChanged (true);
    ASSERT_TRUE (dispatchUntil ([&] { return listener.calls.size() == 2; }, 2000));
    EXPECT_TRUE (listener.calls[1].second);
    dispatchUntil ([] { return false; }, 100);
    EXPECT_TRUE (listener.refusals.isEmpty());
}

TEST_F (DeviceManagerTest, AnUnknownProductChangesNothing)
{
    ASSERT_TRUE (manager.selectProduct ("Orvane"));
    auto* updater = manager.getUpdater();

    EXPECT_FALSE (manager.selectProduct ("Skylet"));
    EXPECT_EQ (manager.getState(), DeviceManager::watching);
    EXPECT_EQ (manager.getUpdater(), updater);
    EXPECT_FALSE (manager.hasHidThread()) << "the watch was stopped before the name was looked up";

    DeviceManager fresh;
    EXPECT_FALSE (fresh.selectProduct ("kq-7"));
    EXPECT_EQ (fresh.getState(), DeviceManager::idle);
    EXPECT_EQ (fresh.getUpdater(), nullptr);
}

TEST_F (DeviceManagerTest, UpdateFromTheRunningFirmware)
{
    auto& product = plugProduct (Kind::kq7, {}, false);
    ASSERT_TRUE (manager.selectProduct ("KQ-7"));
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isConnected(); }, 2000));

    manager.startUpdate();
    EXPECT_EQ (manager.getState(), DeviceManager::updating);
    EXPECT_FALSE (manager.isDone());
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 20000));

    EXPECT_TRUE (manager.wasSuccessful());
    EXPECT_EQ (manager.getProgress(), 100);
    EXPECT_FALSE (manager.hasHidThread());
    EXPECT_EQ (manager.getProductName(), "");
    EXPECT_TRUE (product.flashEqualsImage());

    EXPECT_EQ (countEvents (product, "restart-request"), 1);
    const auto appeared = eventTime (product, "appear bootloader");
    const auto firstQuery = eventTime (product, "V", appeared);
    ASSERT_GE (appeared, 0);
    EXPECT_GE (firstQuery - appeared, 2000.0) << "the bootloader is given 2000 ms to settle";
    EXPECT_EQ (countEvents (product, "E "), 44);
    EXPECT_EQ (countEvents (product, "P "), 44);
    EXPECT_EQ (countEvents (product, "R"), 1) << "one restart into the new firmware";
    EXPECT_TRUE (waitUntil ([&] { return ! product.inBootloader() && product.isPlugged(); }, 3000));
}

TEST_F (DeviceManagerTest, UpdateWithTheBootloaderAlreadyThere)
{
    auto& product = plugProduct (Kind::orvane);
    ASSERT_TRUE (manager.selectProduct ("Orvane"));
    const auto started = product.millisecondsSinceStart();

    manager.startUpdate();
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 10000));

    EXPECT_TRUE (manager.wasSuccessful());
    EXPECT_EQ (countEvents (product, "restart-request"), 0);
    EXPECT_LT (eventTime (product, "V", started) - started, 1500.0) << "well short of the 2000 ms settling wait";
    EXPECT_TRUE (product.flashEqualsImage());
}

// A hidraw entry whose descriptor cannot be read (a node removed while it is listed) is passed
// over: the product beside it is watched, opened and updated.
TEST_F (DeviceManagerTest, AnEntryThatCannotBeReadDoesNotKeepTheProductAway)
{
    testsupport::FakeHidraw kernel;
    testsupport::FakeHidraw::DeviceSpec spec;
    spec.reportDescriptor = testsupport::vendorDescriptor ({ { 'i', 0, 64 }, { 'o', 0, 64 } });
    kernel.plug (0, spec).makeDescriptorUnreadable (true);

    auto& product = plugProduct (Kind::orvane);
    ASSERT_TRUE (manager.selectProduct ("Orvane"));
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isConnected(); }, 3000));

    manager.startUpdate();
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 10000));
    EXPECT_TRUE (manager.wasSuccessful());
    EXPECT_TRUE (product.flashEqualsImage());
}

TEST_F (DeviceManagerTest, NewsFromTheWatchNotYetDeliveredDoesNotEndTheUpdate)
{
    auto& product = plugProduct (Kind::kq7);
    ASSERT_TRUE (manager.selectProduct ("KQ-7"));
    ASSERT_TRUE (waitUntil ([&] { return manager.isConnected(); }, 2000)) << "told, but not yet delivered";

    manager.startUpdate();
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 10000));
    EXPECT_TRUE (manager.wasSuccessful());
    EXPECT_TRUE (product.flashEqualsImage());
}

TEST_F (DeviceManagerTest, HalvexProUpdateFromTheRunningConsole)
{
    auto& product = plugProduct (Kind::halvexPro, {}, false);
    ASSERT_TRUE (manager.selectProduct ("Halvex Pro"));
    manager.startUpdate();
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 30000));

    EXPECT_TRUE (manager.wasSuccessful());
    EXPECT_TRUE (product.flashEqualsImage());
    EXPECT_EQ (countEvents (product, "restart-request"), 1);
    EXPECT_EQ (countEvents (product, "P "), 2016);
    EXPECT_TRUE (waitUntil ([&] { return ! product.inBootloader() && product.isPlugged(); }, 3000));
}

TEST_F (DeviceManagerTest, AFailedUpdateEndsDoneWithoutSuccess)
{
    auto& product = plugProduct (Kind::kq7, { "nak-erase:4" });
    ASSERT_TRUE (manager.selectProduct ("KQ-7"));
    manager.startUpdate();
    ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 10000));

    EXPECT_FALSE (manager.wasSuccessful());
    EXPECT_EQ (manager.getProgress(), 100);
    EXPECT_EQ (countEvents (product, "R"), 0) << "no restart after a failure";
}

TEST_F (DeviceManagerTest, StoppingWakesEveryWait)
{
    struct Case
    {
        const char* what;
        Kind kind;
        bool inBootloader;
        const char* fault;
        const char* waitFor; // the event after which the thread is inside the wait
    };
    const Case cases[] = {
        { "reply wait", Kind::kq7, true, "mute:V", "V" },
        { "settling", Kind::kq7, false, "", "appear bootloader" },
        { "console restart pause", Kind::halvexPro, false, "", "restart-request" },
        { "unanswered restart request", Kind::kq7, false, "ignore-restart", "restart-request ignored" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& product = *c.fault == 0 ? plugProduct (c.kind, {}, c.inBootloader)
                                      : plugProduct (c.kind, { c.fault }, c.inBootloader);
        ASSERT_TRUE (manager.selectProduct (productName (c.kind)));
        manager.startUpdate();
        ASSERT_TRUE (waitUntil ([&] { return eventTime (product, c.waitFor) >= 0; }, 5000));
        juce::Thread::sleep (100);

        manager.stopHidThread();
        EXPECT_FALSE (manager.hasHidThread()) << "stopped within 500 ms, not killed";
        ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 10000));
        EXPECT_FALSE (manager.wasSuccessful());
    }
}

// An update whose product has not answered in its bootloader may be given up: the product might
// never come. Nothing has been asked of a bootloader then, and the run ends without success.
TEST_F (DeviceManagerTest, AnUpdateWhoseProductNeverAnsweredInItsBootloaderIsGivenUp)
{
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        std::function<bool()> waiting; // once true, the update has reached the wait
    };
    std::unique_ptr<testsupport::UnopenableInterface> refusing;
    const Case cases[] = {
        { "no product", [] {}, [] { return true; } },
        { "a running firmware that ignores the restart",
          [&] { plugProduct (Kind::kq7, { "ignore-restart" }, false); },
          [&] { return eventTime (*device, "restart-request ignored") >= 0; } },
        { "a bootloader that refuses to be opened",
          [&] {
              opensRefused = true;
              refusing = std::make_unique<testsupport::UnopenableInterface> (bus.path(), makeUpdater (Kind::kq7).getProductId());
          },
          [&] { return ! listener.refusals.isEmpty(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.setUp();
        ASSERT_TRUE (manager.selectProduct ("KQ-7"));
        manager.startUpdate();
        ASSERT_TRUE (dispatchUntil (c.waiting, 5000));
        dispatchUntil ([] { return false; }, 300); // more turns, each waiting again

        EXPECT_TRUE (manager.stopUpdateStillWaiting());
        EXPECT_FALSE (manager.hasHidThread());
        ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 2000));
        EXPECT_FALSE (manager.wasSuccessful());
        if (device != nullptr)
        {
            EXPECT_EQ (countEvents (*device, "V"), 0) << "no bootloader was asked anything";
        }

        refusing = nullptr;
        device = nullptr;
    }
}

// Once the product answered in its bootloader, settling or being read, the update is no longer given
// up: left there the product would keep its old firmware. It runs to its end, and only then, with
// its thread gone, is there nothing left to give up.
TEST_F (DeviceManagerTest, AnUpdateWhoseProductAnsweredInItsBootloaderRunsToItsEnd)
{
    struct Case
    {
        const char* what;
        bool inBootloader;
        const char* fault; // or none
        std::function<bool()> answered;
    };
    const Case cases[] = {
        { "in its bootloader from the start, being read", true, "late:V:1500",
          [&] { return eventTime (*device, "V") >= 0; } },
        // The thread looks every 100 ms and lets the bootloader settle 2000 ms from its first sight:
        // a second after the bootloader appeared, the thread has seen it and still lets it settle.
        { "restarted into its bootloader, settling", false, nullptr,
          [&] {
              const auto appeared = eventTime (*device, "appear bootloader");
              return appeared >= 0 && device->millisecondsSinceStart() >= appeared + 1000;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& product = c.fault != nullptr ? plugProduct (Kind::kq7, { c.fault }, c.inBootloader)
                                           : plugProduct (Kind::kq7, {}, c.inBootloader);
        ASSERT_TRUE (manager.selectProduct ("KQ-7"));
        manager.startUpdate();
        ASSERT_TRUE (waitUntil (c.answered, 10000));

        EXPECT_FALSE (manager.stopUpdateStillWaiting());
        EXPECT_TRUE (manager.hasHidThread());
        ASSERT_TRUE (dispatchUntil ([&] { return manager.isDone(); }, 20000));
        EXPECT_TRUE (manager.wasSuccessful());
        EXPECT_TRUE (product.flashEqualsImage());
        EXPECT_FALSE (manager.stopUpdateStillWaiting());
        device = nullptr;
    }
}

TEST (DeviceManagerSingleton, NotMadeAgainAfterShutdown)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* first = DeviceManager::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (DeviceManager::getInstance(), first);

    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (DeviceManager::getInstance(), nullptr);
}
