#pragma once

#include <juce_core/juce_core.h>

/** The updater's products by product index (the position of a tile on the product chooser):
    0 "KQ-7", 1 "Orvane", 2 "Halvex Pro". Any other index gives the empty string. The device side
    picks a firmware updater by comparing with these same names. */
juce::String productNameForIndex (int index);
