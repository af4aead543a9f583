#pragma once

#include "engine/CFirmwareUpdater.h"

/** The Orvane USB microphone: bootloader product id 0x0009, the page-by-page bootloader protocol. */
class OrvaneUpdater : public CFirmwareUpdater
{
public:
    static constexpr std::uint16_t bootloaderProductId = 0x0009;

    OrvaneUpdater (const std::uint8_t* image, int imageSize) : CFirmwareUpdater (bootloaderProductId, image, imageSize) {}
};
