#pragma once

// A simulated product on a private bus, and the updater the device manager makes for it.

#include "TestBus.h"

#include "engine/DeviceManager.h"

#include <gtest/gtest.h>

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

    ScopedTestBus bus;
    std::unique_ptr<sim::UsbProductDevice> device;
    std::unique_ptr<CFirmwareUpdater> updater;
    std::atomic<int> progress { -1 };
};
