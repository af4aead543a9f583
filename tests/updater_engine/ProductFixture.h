#pragma once

// A simulated product on a private bus, and the updater the device manager makes for it.

#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include "sim/UsbProductDevice.h"

#include "engine/DeviceManager.h"

#include <gtest/gtest.h>

using testsupport::waitUntil;

inline int countEvents (const sim::UsbProductDevice& device, const juce::String& prefix)
{
    int count = 0;
    for (const auto& e : device.events())
        if (juce::String (e.text).startsWith (prefix))
            ++count;
    return count;
}

/** The time of the first event with exactly this text at or after fromMs; -1 when there is none. */
inline double eventTime (const sim::UsbProductDevice& device, const std::string& text, double fromMs = 0)
{
    for (const auto& e : device.events())
        if (e.text == text && e.timeMs >= fromMs)
            return e.timeMs;
    return -1;
}

class ProductFixture : public ::testing::Test
{
protected:
    using Kind = sim::UsbProductDevice::Kind;

    static const char* productName (Kind kind)
    {
        return kind == Kind::kq7 ? "KQ-7" : kind == Kind::orvane ? "Orvane" : "Halvex Pro";
    }

    /** Plugs the product (in its bootloader unless told otherwise) with the given faults. */
    sim::UsbProductDevice& plugProduct (Kind kind, std::initializer_list<const char*> faults = {},
                                        bool inBootloader = true,
                                        std::function<void (const sim::UsbProductDevice::Event&)> observer = {})
    {
        sim::UsbProductDevice::Options options;
        options.kind = kind;
        options.startInBootloader = inBootloader;
        device = std::make_unique<sim::UsbProductDevice> (options);

        for (const auto* fault : faults)
            EXPECT_TRUE (device->applyFaultSpec (fault)) << fault;
        if (observer)
            device->setEventObserver (std::move (observer));

        EXPECT_TRUE (device->plug());
        return *device;
    }

    CFirmwareUpdater& makeUpdater (Kind kind)
    {
        updater = DeviceManager::createUpdater (productName (kind));
        return *updater;
    }

    testsupport::PrivateBus bus;
    std::atomic<int> progress { -1 }; // before the device, whose event observers may read it
    std::unique_ptr<sim::UsbProductDevice> device;
    std::unique_ptr<CFirmwareUpdater> updater;
};
