#pragma once

#include <juce_core/juce_core.h>

/** A radio-module version as the radio pages show it: "%x.%02x", so 0x116 reads 1.16. */
juce::String radioVersionToString (int version);

/** Stops the radio-module thread and the stack's dispatch timer, when a manager exists. */
void stopRadioSide();
