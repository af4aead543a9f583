#include "files/SoundsCache.h"

#include "files/MakeUniqueFile.h"
#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"
#include "files/VantAudioFormatManager.h"

using namespace ShowIdentifiers;

namespace
{
juce::File getMapFile()
{
    return getSoundsCacheFolder().getChildFile ("Sounds.mp");
}

juce::File getSoundsFolder()
{
    return getSoundsCacheFolder().getChildFile ("HVXSounds");
}

// The name of a map that could not be read, set aside; numbered from the second one on.
juce::File getRefusedMapFile()
{
    return getSoundsCacheFolder().getChildFile ("Sounds.refused.mp");
}

// The map on disk, or an empty one when there is none or it cannot be read. A map that cannot be
// read is set aside, never written over: the next addition would leave every sound it names
// without an entry.
juce::ValueTree readMap()
{
    // An entry takes some 130 bytes: a long-lived cache of 11,000 sounds makes 1.4 megabytes, and
    // the bound leaves room for twenty times as many.
    constexpr int maxMapBytes = 32 << 20;

    getSoundsCacheFolder().createDirectory();
    const auto file = getMapFile();
    auto map = loadTreeFromXmlFile (file, maxMapBytes);

    if (map.hasType (HVX_Map))
        return map;

    if (file.existsAsFile())
        file.moveFileTo (makeUniqueFile (getRefusedMapFile()));

    return juce::ValueTree (HVX_Map);
}

bool readsAsAudio (const juce::File& file)
{
    return file.existsAsFile() && VantAudioFormatManager::getInstance()->createReaderFor (file) != nullptr;
}
}

juce::File getSoundsCacheFolder()
{
    // Copies that can always be made again belong with the user's caches, not the settings.
    const auto xdgCacheHome = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto cacheHome = juce::File::isAbsolutePath (xdgCacheHome)
                               ? juce::File (xdgCacheHome)
                               : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return cacheHome.getChildFile ("Vant").getChildFile ("HVX");
}

bool isStorableSoundKey (const juce::String& key)
{
    return key.isNotEmpty() && key.containsOnly ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-.");
}

juce::File getCachedSound (const juce::String& key)
{
    if (! isStorableSoundKey (key))
        return {};

    auto map = readMap();
    auto entry = map.getChildWithName (juce::Identifier (key));

    if (! entry.isValid())
        return {};

    // Only copies inside the cache count; a map edited to point elsewhere loses that entry, and
    // nothing outside the cache is ever deleted.
    const auto path = entry[HVX_FilePath].toString();
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    const bool inCache = file.isAChildOf (getSoundsFolder());

    if (inCache && readsAsAudio (file))
        return file;

    if (inCache)
        file.deleteFile();

    map.removeChild (entry, nullptr);
    saveTreeAsXmlFile (getMapFile(), map);
    return {};
}

void addSoundToCache (const juce::String& key, const juce::File& source)
{
    if (! readsAsAudio (source) || ! isStorableSoundKey (key))
        return;

    auto map = readMap();

    if (map.getChildWithName (juce::Identifier (key)).isValid())
        return;

    getSoundsFolder().createDirectory();
    const auto copy = makeUniqueFile (getSoundsFolder().getChildFile (source.getFileName()));

    if (! source.copyFileTo (copy))
        return;

    juce::ValueTree entry { juce::Identifier (key) };
    entry.setProperty (HVX_FilePath, copy.getFullPathName(), nullptr);
    map.appendChild (entry, nullptr);
    saveTreeAsXmlFile (getMapFile(), map);
}

void deleteSoundsCache()
{
    if (getMapFile().existsAsFile())
        getMapFile().deleteFile();

    for (const auto& refused : getSoundsCacheFolder().findChildFiles (juce::File::findFiles, false,
                                                                      getRefusedMapFile().getFileNameWithoutExtension() + "*.mp"))
        refused.deleteFile();

    if (getSoundsFolder().isDirectory())
        getSoundsFolder().deleteRecursively();
}
