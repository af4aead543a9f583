#pragma once

// One look-up or one addition in the sounds cache, each in a SoundsCache of its own: the map is read
// and, when it changed, written back around each, as a test that looks at the cache between two
// steps needs.

#include "files/SoundsCache.h"

namespace testsupport
{
inline juce::File getCachedSound (const juce::String& key)
{
    return SoundsCache().getCachedSound (key);
}

inline void addSoundToCache (const juce::String& key, const juce::File& source)
{
    SoundsCache().addSoundToCache (key, source);
}
} // namespace testsupport
