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

// The map on disk, or an empty one when there is none or it cannot be read.
juce::ValueTree readMap()
{
    getSoundsCacheFolder().createDirectory();
    auto map = loadTreeFromXmlFile (getMapFile());
    return map.hasType (HVX_Map) ? map : juce::ValueTree (HVX_Map);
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

    if (getSoundsFolder().isDirectory())
        getSoundsFolder().deleteRecursively();
}
