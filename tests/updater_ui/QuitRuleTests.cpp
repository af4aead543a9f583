// When the updater may quit: never while an update has its product in the bootloader, from the
// moment it answered there to the update's end, nor while the radio modules update; a product that
// is only watched, or an update still waiting for its product, does not hold the program.

#include "support/GuiEvents.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include "engine/DeviceManager.h"
#include "sim/UsbProductDevice.h"
#include "ui/OrvUpdaterApplication.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class QuitRuleTest : public ::testing::Test
{
protected:
    ~QuitRuleTest() override
    {
        devices->stopHidThread();
        product = nullptr;
    }

    bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return testsupport::waitUntil ([&] { dispatchMessages (10); return condition(); }, timeoutMs, 0);
    }

    /** The quit rule, counting how often the radio side was asked. */
    bool mayQuit (bool radioUpdating)
    {
        return OrvUpdaterApplication::mayQuit (devices, [&] { ++radioAsked; return radioUpdating; });
    }

    bool productDid (const std::string& event) const
    {
        const auto events = product->events();
        return std::any_of (events.begin(), events.end(), [&] (const auto& e) { return e.text == event; });
    }

    void plugKq7 (std::initializer_list<const char*> faults)
    {
        sim::UsbProductDevice::Options options;
        options.startInBootloader = true;
        product = std::make_unique<sim::UsbProductDevice> (options);
        for (const auto* fault : faults)
            ASSERT_TRUE (product->applyFaultSpec (fault));
        ASSERT_TRUE (product->plug());
    }

    testsupport::PrivateBus bus;
    DeviceManager* devices = DeviceManager::getInstance();
    std::unique_ptr<sim::UsbProductDevice> product;
    int radioAsked = 0;
};
}

TEST_F (QuitRuleTest, WatchingStopsTheWatchAndQuitsUnlessTheRadioModulesUpdate)
{
    for (const bool radioUpdating : { false, true })
    {
        ASSERT_TRUE (devices->selectProduct ("KQ-7"));
        EXPECT_EQ (mayQuit (radioUpdating), ! radioUpdating);
        EXPECT_FALSE (devices->hasHidThread()) << "the watch is stopped either way";
    }
    EXPECT_EQ (radioAsked, 2);
}

TEST_F (QuitRuleTest, AnUpdateWaitingForItsProductIsStoppedAndTheProgramQuits)
{
    // No product: the update would wait for it for ever.
    ASSERT_TRUE (devices->selectProduct ("KQ-7"));
    devices->startUpdate();
    ASSERT_TRUE (devices->hasHidThread());
    dispatchMessages (300);

    EXPECT_TRUE (mayQuit (false));
    EXPECT_FALSE (devices->hasHidThread());
}

TEST_F (QuitRuleTest, OnceTheProductAnsweredInItsBootloaderTheProgramStaysUntilTheUpdateEnds)
{
    plugKq7 ({ "late:V:1500", "late:E:40" });
    ASSERT_TRUE (devices->selectProduct ("KQ-7"));
    dispatchMessages (300);
    devices->startUpdate();

    // The bootloader is being read, nothing written yet; then the flash is being written.
    const std::function<bool()> moments[] = {
        [&] { return productDid ("V"); },
        [&] { return devices->getProgress() >= 0; },
    };
    for (const auto& reached : moments)
    {
        ASSERT_TRUE (dispatchUntil (reached, 5000));
        EXPECT_FALSE (mayQuit (false));
        EXPECT_TRUE (devices->hasHidThread()) << "the update goes on";
    }
    EXPECT_EQ (radioAsked, 0) << "the radio side is asked only when the USB side lets go";

    // Once the run has ended: state 2 without a thread.
    ASSERT_TRUE (dispatchUntil ([&] { return devices->isDone(); }, 30000));
    EXPECT_EQ (devices->getState(), DeviceManager::updating);
    EXPECT_TRUE (devices->wasSuccessful());
    EXPECT_TRUE (product->flashEqualsImage());
    EXPECT_TRUE (mayQuit (false));
    EXPECT_FALSE (mayQuit (true));

    // A second update starts from "no progress yet", not from the first one's 100.
    ASSERT_EQ (devices->getProgress(), 100);
    devices->startUpdate();
    EXPECT_EQ (devices->getProgress(), -1);
}

TEST_F (QuitRuleTest, IdleOrDeletedTheUsbSideNeverHoldsTheProgram)
{
    EXPECT_TRUE (OrvUpdaterApplication::mayQuit (nullptr, [] { return false; }));
    EXPECT_FALSE (OrvUpdaterApplication::mayQuit (nullptr, [] { return true; }));
}
