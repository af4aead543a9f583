#pragma once

#include "engine/radio/GfDescriptor.h"

#include <functional>

/** The updater's own component of the radio-module stack: it sends the hardware-test request that
    reads the module's firmware version and hands the confirmed version on. */
class OrvUpdater final : public GfDescriptor
{
public:
    static constexpr std::uint16_t RM_EAP_HW_TEST_REQ = 0xF066, RM_EAP_HW_TEST_CFM = 0xF067;
    static constexpr std::uint16_t versionItem = 22;

    /** onVersion runs, under the runtime's lock, with the version of every confirm for the version
        item. */
    explicit OrvUpdater (std::function<void (int version)> onVersion);

    /** Asks the module for its firmware version (program id 0). */
    static void sendHardwareTestRequest();

    std::vector<Subscription> subscriptions() override;

private:
    std::function<void (int)> versionConfirmed;
};
