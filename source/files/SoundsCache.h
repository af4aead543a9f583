#pragma once

#include <juce_core/juce_core.h>

/** The sounds cache: copies of the pad sounds that shows saved and loaded, keyed by sound key, so a
    show save need not read them back from the console again. Its folder HVX lies where the user's
    caches go ($XDG_CACHE_HOME, else ~/.cache, then Vant/HVX): the map file "Sounds.mp" (the XML of
    an HVX_Map tree whose entries name their files by full path) and the folder HVXSounds with the
    copies. A map that cannot be read counts as empty and is set aside as "Sounds.refused.mp"
    (numbered when one is there already). Nothing of it stays in memory. Message thread only. */

/** The cache folder. */
juce::File getSoundsCacheFolder();

/** Whether a sound key can name an entry of a sound map: a key that the XML of the map could not
    hold (empty, or with characters outside letters, digits, "_", "-" and ".") never becomes one. */
bool isStorableSoundKey (const juce::String& key);

/** The cached copy of the sound, or an empty File. An entry whose copy is gone or no longer reads
    as audio is dropped (its copy deleted when it lies inside the cache). */
juce::File getCachedSound (const juce::String& key);

/** Copies source into the cache under key unless the key is already there or source does not read
    as audio. The copy never replaces a file that another entry names. */
void addSoundToCache (const juce::String& key, const juce::File& source);

/** Deletes the map file, the maps set aside and every cached copy; the cache folder itself stays. */
void deleteSoundsCache();
