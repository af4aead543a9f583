// A console that is plugged in but may not be opened (the udev rule that gives the user its node
// is missing) is said so once, in the program's box with one "OK", with the reason and the mend.

#include "AppTestSupport.h"

#include "device/DeviceManager.h"
#include "files/Constants.h"
#include "platform/Hid.h"
#include "support/UnopenableInterface.h"
#include "ui/main/ConsoleAccessNotice.h"

#include <gtest/gtest.h>

using apptest::countProductAlerts;
using apptest::pumpFor;
using apptest::pumpUntil;

TEST (ConsoleAccessNotice, SaysOnceInABoxWithOneOKWhyThePluggedInConsoleCannotBeOpened)
{
    const std::string reason = "Permission denied opening the console. Install the udev rule.";
    testsupport::UnopenableInterface refusing (platform::hid::virtualBusFolder(), MixdeckDevice::productId);
    ASSERT_TRUE (refusing.isListening());

    // Every failed open of this manager's thread stands for one refused for want of permission.
    DeviceManager manager ([&]() -> std::optional<std::string> { return reason; });
    ConsoleAccessNotice notice (manager);
    manager.startThread();

    ASSERT_TRUE (pumpUntil ([] { return countProductAlerts() > 0; }, 5000));
    // More passes fail the same way, and the thread is started again: still the one box.
    pumpFor (600);
    manager.startThread();
    pumpFor (600);
    EXPECT_EQ (countProductAlerts(), 1);
    EXPECT_FALSE (manager.isConnected());

    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getDescription(), productName + ". " + juce::String (reason));
    const auto buttons = apptest::alertButtons (*alert);
    ASSERT_EQ (buttons.size(), 1);
    EXPECT_EQ (buttons[0]->getButtonText(), "OK");

    buttons[0]->triggerClick();
    EXPECT_TRUE (pumpUntil ([] { return countProductAlerts() == 0; }, 5000));
    manager.stopThread();
}

// The rule that gives the user the node applied while the box is up: the console connects and the
// box, whose news is old, goes by itself.
TEST (ConsoleAccessNotice, TheBoxClosesWhenTheConsoleConnects)
{
    auto refusing = std::make_unique<testsupport::UnopenableInterface> (platform::hid::virtualBusFolder(), MixdeckDevice::productId);
    ASSERT_TRUE (refusing->isListening());

    DeviceManager manager ([]() -> std::optional<std::string> { return std::string ("Permission denied opening the console."); });
    ConsoleAccessNotice notice (manager);
    manager.startThread();
    ASSERT_TRUE (pumpUntil ([] { return countProductAlerts() == 1; }, 10000));

    refusing = nullptr;
    sim::ConsoleSimulator console;
    ASSERT_TRUE (console.plug());
    ASSERT_TRUE (pumpUntil ([&] { return manager.isConnected(); }, 10000));
    EXPECT_TRUE (pumpUntil ([] { return countProductAlerts() == 0; }, 5000));
    manager.stopThread();
}
