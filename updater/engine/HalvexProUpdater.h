#pragma once

#include "engine/CFirmwareUpdater.h"

/** The Halvex Pro console: bootloader product id 0x0012. Its bootloader erases flash pages of
    different sizes, numbered from 1, and tells for each how many 1024-byte blocks to send; its
    running firmware takes the restart request on report 2 and does not answer it. */
class HalvexProUpdater : public CFirmwareUpdater
{
public:
    static constexpr std::uint16_t bootloaderProductId = 0x0012;
    static constexpr int blockSize = 1024;
    static constexpr std::uint16_t lastPage = 255;

    HalvexProUpdater (const std::uint8_t* image, int imageSize)
        : CFirmwareUpdater (bootloaderProductId, image, imageSize)
    {
    }

    bool update (std::atomic<int>& progress) override;
    bool requestBootloader() override;
};
