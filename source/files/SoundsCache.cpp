#include "files/SoundsCache.h"

#include "files/MakeUniqueFile.h"
#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"
#include "files/VantAudioFormatManager.h"

#include <filesystem>
#include <system_error>
#include <vector>

using namespace ShowIdentifiers;

namespace
{
namespace fs = std::filesystem;

const juce::String mapName { "Sounds.mp" };
const juce::String soundsFolderName { "HVXSounds" };

// A map that could not be read, set aside; numbered from the second one on.
const juce::String refusedMapName { "Sounds.refused.mp" };

fs::path toPath (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

juce::File toFile (const fs::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str()));
}

// What stands at the path itself, a link not followed; none when that cannot be told.
fs::file_type typeAt (const juce::File& file)
{
    std::error_code error;
    return fs::symlink_status (toPath (file), error).type();
}

// Makes the folder when nothing stands there; true when it is then a folder, and no link.
bool makeOwnFolder (const juce::File& folder)
{
    std::error_code error;
    fs::create_directory (toPath (folder), error);
    return typeAt (folder) == fs::file_type::directory;
}

juce::File userCacheFolder()
{
    // Copies that can always be made again belong with the user's caches, not the settings.
    const auto xdgCacheHome = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    return juce::File::isAbsolutePath (xdgCacheHome)
               ? juce::File (xdgCacheHome)
               : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
}

// The cache folder as reached without links: the user's cache folder, which may be a link, resolved,
// then Vant and HVX, which must be folders of their own. Made where missing when make is set. Empty
// when it cannot be had so: whatever is then read, written or deleted there could lie anywhere.
juce::File cacheFolderWithoutLinks (bool make)
{
    const auto home = userCacheFolder();

    if (make)
        home.createDirectory();

    std::error_code error;
    const auto resolvedHome = fs::canonical (toPath (home), error);

    if (error)
        return {};

    auto folder = toFile (resolvedHome);

    for (const auto* name : { "Vant", "HVX" })
    {
        folder = folder.getChildFile (name);

        if (! (make ? makeOwnFolder (folder) : typeAt (folder) == fs::file_type::directory))
            return {};
    }

    return folder;
}

// file itself when nothing at all stands at its path, not even a link that leads nowhere; otherwise
// the first of name[1].ext, name[2].ext, ... of which that holds. Empty when a name cannot be looked
// at.
juce::File unusedFile (const juce::File& file)
{
    for (int n = 0;; ++n)
    {
        const auto candidate = numberedSibling (file, n);
        const auto type = typeAt (candidate);

        if (type == fs::file_type::not_found)
            return candidate;

        if (type == fs::file_type::none)
            return {};
    }
}

// Moves whatever stands in the map's place out of the way, by its name alone: it is neither opened
// nor followed.
void setMapAside (const juce::File& folder)
{
    const auto aside = unusedFile (folder.getChildFile (refusedMapName));
    std::error_code error;

    if (aside != juce::File())
        fs::rename (toPath (folder.getChildFile (mapName)), toPath (aside), error);
}

// The map in the cache folder, or an empty one when there is none or it cannot be read. A map that
// cannot be read is set aside, never written over: the next addition would leave every sound it
// names without an entry. Anything in its place that is no plain file goes the same way unopened:
// a FIFO would be waited on, and a link read and then written through.
juce::ValueTree readMap (const juce::File& folder)
{
    // An entry takes some 130 bytes: a long-lived cache of 11,000 sounds makes 1.4 megabytes, and
    // the bound leaves room for twenty times as many.
    constexpr int maxMapBytes = 32 << 20;

    const auto file = folder.getChildFile (mapName);
    const auto type = typeAt (file);

    if (type == fs::file_type::not_found)
        return juce::ValueTree (HVX_Map);

    if (type == fs::file_type::regular)
        if (auto map = loadTreeFromXmlFile (file, maxMapBytes); map.hasType (HVX_Map))
            return map;

    setMapAside (folder);
    return juce::ValueTree (HVX_Map);
}

// The file an entry names, links resolved, when it lies inside the sounds folder (reached without
// links); empty when it lies elsewhere, or is not there.
juce::File resolvedInside (const juce::String& path, const juce::File& soundsFolder)
{
    if (! juce::File::isAbsolutePath (path))
        return {};

    std::error_code error;
    const auto resolved = fs::canonical (fs::path (path.toStdString()), error);

    if (error)
        return {};

    const auto file = toFile (resolved);
    return file.isAChildOf (soundsFolder) ? file : juce::File();
}

bool readsAsAudio (const juce::File& file)
{
    return file.existsAsFile() && VantAudioFormatManager::getInstance()->createReaderFor (file) != nullptr;
}
}

SoundsCache::~SoundsCache()
{
    if (! changed)
        return;

    // Whatever took the map's place meanwhile and is no plain file (a link would be written
    // through) goes aside first.
    const auto type = typeAt (folder.getChildFile (mapName));

    if (type != fs::file_type::not_found && type != fs::file_type::regular)
        setMapAside (folder);

    saveTreeAsXmlFile (folder.getChildFile (mapName), map);
}

bool SoundsCache::open()
{
    if (state == State::unread)
    {
        folder = cacheFolderWithoutLinks (true);
        state = folder == juce::File() ? State::unusable : State::usable;

        if (state == State::usable)
            map = readMap (folder);
    }

    return state == State::usable;
}

juce::File SoundsCache::getCachedSound (const juce::String& key)
{
    if (! isStorableSoundKey (key) || ! open())
        return {};

    auto entry = map.getChildWithName (juce::Identifier (key));

    if (! entry.isValid())
        return {};

    // Only copies inside the cache count, reached without a link out of it: an entry edited to
    // name a file elsewhere, or leading through a link put into the cache, is dropped, and nothing
    // outside the cache is ever deleted.
    const auto file = resolvedInside (entry[HVX_FilePath].toString(), folder.getChildFile (soundsFolderName));

    if (file != juce::File() && readsAsAudio (file))
        return file;

    if (file != juce::File())
        file.deleteFile();

    map.removeChild (entry, nullptr);
    changed = true;
    return {};
}

void SoundsCache::addSoundToCache (const juce::String& key, const juce::File& source)
{
    if (! readsAsAudio (source) || ! isStorableSoundKey (key) || ! open())
        return;

    if (map.getChildWithName (juce::Identifier (key)).isValid())
        return;

    const auto soundsFolder = folder.getChildFile (soundsFolderName);

    if (! makeOwnFolder (soundsFolder))
        return;

    const auto copy = unusedFile (soundsFolder.getChildFile (source.getFileName()));

    if (copy == juce::File() || ! source.copyFileTo (copy))
        return;

    juce::ValueTree entry { juce::Identifier (key) };
    entry.setProperty (HVX_FilePath, copy.getFullPathName(), nullptr);
    map.appendChild (entry, nullptr);
    changed = true;
}

juce::File getSoundsCacheFolder()
{
    return userCacheFolder().getChildFile ("Vant").getChildFile ("HVX");
}

bool isStorableSoundKey (const juce::String& key)
{
    return key.isNotEmpty() && key.containsOnly ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-.");
}

void deleteSoundsCache()
{
    const auto folder = cacheFolderWithoutLinks (false);

    if (folder == juce::File())
        return;

    const auto refusedStem = refusedMapName.upToLastOccurrenceOf (".", false, false);
    std::vector<fs::path> doomed;
    std::error_code error;

    for (fs::directory_iterator entry (toPath (folder), error), end; ! error && entry != end; entry.increment (error))
    {
        const auto name = juce::String::fromUTF8 (entry->path().filename().c_str());

        if (name == mapName || name == soundsFolderName || (name.startsWith (refusedStem) && name.endsWith (".mp")))
            doomed.push_back (entry->path());
    }

    // A link among them is removed itself; what it leads to is never touched.
    for (const auto& path : doomed)
        fs::remove_all (path, error);
}
