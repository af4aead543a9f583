#pragma once

#include <cstdint>

/** Command ids of the console's command frames (byte 8 of the frame). */
enum class MixdeckCommandId : std::uint8_t
{
    PadColour = 0,
    PadPlayStyle = 1,
    PadName = 2,
    PadUpload = 3,
    Word4 = 4,
    Block5 = 5,
    PadSize = 7,
    FreeMemory = 8,
    PadAudioLength = 9,
    LastBankIndex = 12,
    ContentChanged = 13,
    PadCrc = 14,
    BeginPadAudioRead = 15,
    PadFormat = 16,
    BankName = 17,
    Command18 = 18,
    ClearBank = 19,
    SettingsSize = 20,
    SettingsTransfer = 21,
    DateTime = 22,
    CancelTransfer = 23
};
