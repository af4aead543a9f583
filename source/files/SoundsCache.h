#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The sounds cache: copies of the pad sounds that shows saved and loaded, keyed by sound key, so a
    show save need not read them back from the console again. Its folder HVX lies where the user's
    caches go ($XDG_CACHE_HOME, else ~/.cache, then Vant/HVX): the map file "Sounds.mp" (the XML of
    an HVX_Map tree whose entries name their files by full path) and the folder HVXSounds with the
    copies. Message thread only.

    One SoundsCache object is one stretch of work with the cache (a show save, a show load): it
    reads the map at its first look-up or addition and writes it back once, when it goes, if
    anything changed. A map that cannot be read, or that is no plain file (a folder, a FIFO, a
    link), counts as empty and is set aside as "Sounds.refused.mp" (numbered when one is there
    already).

    Nothing is read, written or deleted through a link out of the cache. The user's cache folder
    may be a link; the folders Vant, HVX and HVXSounds below it may not: while one of them is a link
    (or no folder) the cache is not used at all, every look-up misses and nothing is added. A map
    entry whose file, links resolved, lies outside HVXSounds is dropped and its file left alone. */
class SoundsCache
{
public:
    SoundsCache() = default;

    /** Writes the map back when it changed. */
    ~SoundsCache();

    /** The cached copy of the sound (its path with links resolved), or an empty File. An entry
        whose copy is gone or no longer reads as audio is dropped, its copy deleted when it lies
        inside the cache. */
    juce::File getCachedSound (const juce::String& key);

    /** Copies source into the cache under key unless the key is already there or source does not
        read as audio. The copy is a new file: it never replaces a file, nor goes through a link. */
    void addSoundToCache (const juce::String& key, const juce::File& source);

    SoundsCache (const SoundsCache&) = delete;
    SoundsCache& operator= (const SoundsCache&) = delete;

private:
    bool open();

    enum class State { unread, unusable, usable };
    State state = State::unread;
    juce::File folder;      // the cache folder as reached without links
    juce::ValueTree map;
    bool changed = false;
};

/** The cache folder, as named (see above). */
juce::File getSoundsCacheFolder();

/** Whether a sound key can name an entry of a sound map: a key that the XML of the map could not
    hold (empty, or with characters outside letters, digits, "_", "-" and ".") never becomes one. */
bool isStorableSoundKey (const juce::String& key);

/** Deletes the map file, the maps set aside and every cached copy (links among them are removed,
    never followed); the cache folder itself stays. Nothing is deleted while a folder of the cache
    is a link. */
void deleteSoundsCache();
