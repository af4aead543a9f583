#pragma once

#include "engine/CFirmwareUpdater.h"

/** The KQ-7 audio interface: bootloader product id 0x000B, the page-by-page bootloader protocol. */
class KQ7Updater : public CFirmwareUpdater
{
public:
    static constexpr std::uint16_t bootloaderProductId = 0x000B;

    KQ7Updater (const std::uint8_t* image, int imageSize) : CFirmwareUpdater (bootloaderProductId, image, imageSize) {}
};
