/*
 * Helpers shared by the radio pages: formatting a version packed in an int, and stopping the radio
 * thread without making a manager.
 */
#include "ui/pages/RadioSide.h"

#include "engine/RadioDeviceManager.h"

juce::String radioVersionToString (int version)
{
    // The high byte is shown in hex and the low byte as two hex digits, so 0x20A reads 2.0a.
    return juce::String::formatted ("%x.%02x", (version >> 8) & 0xff, version & 0xff);
}

void stopRadioSide()
{
    if (auto* radio = RadioDeviceManager::getInstanceWithoutCreating())
        radio->stopThread();
}
