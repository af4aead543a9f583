#pragma once

#include <juce_core/juce_core.h>

/** The companion application's version, shown by the About box. */
inline const juce::String applicationVersion { "2.0.4" };
