// The sounds cache: additions and look-ups, entries that no longer hold a sound, maps that cannot be
// read or that stand where no plain file does, links that would lead out of the cache, and one read
// and one write of the map for many sounds.

#include "CacheMapWatch.h"
#include "ShowFixtures.h"

#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"
#include "files/SoundsCache.h"
#include "support/SoundsCacheLooks.h"

#include <filesystem>
#include <functional>
#include <map>

#include <sys/stat.h>

using namespace ShowIdentifiers;
using namespace showtest;

namespace
{
namespace fs = std::filesystem;

class SoundsCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { deleteSoundsCache(); }

    juce::File sound (const juce::String& name, double frequency = 440)
    {
        const auto file = scratch[name];
        file.getParentDirectory().createDirectory();
        padtest::writeWav (file, 48000, 1, 4800, padtest::sine (frequency, 48000));
        return file;
    }

    static juce::ValueTree map() { return loadTreeFromXmlFile (getSoundsCacheFolder().getChildFile ("Sounds.mp")); }

    static fs::path path (const juce::File& file) { return file.getFullPathName().toStdString(); }

    /** Writes a map of these entries (key, full path), as a hand or another program could. */
    static void writeMap (const juce::File& file, std::initializer_list<std::pair<const char*, juce::File>> entries)
    {
        juce::ValueTree tree (HVX_Map);

        for (const auto& [key, target] : entries)
        {
            juce::ValueTree entry { juce::Identifier (key) };
            entry.setProperty (HVX_FilePath, target.getFullPathName(), nullptr);
            tree.appendChild (entry, nullptr);
        }

        ASSERT_TRUE (saveTreeAsXmlFile (file, tree).wasOk());
    }

    /** Every file and link under folder (links not followed) with its content or target. */
    static std::map<std::string, std::string> contentsOf (const juce::File& folder)
    {
        std::map<std::string, std::string> contents;

        for (const auto& entry : fs::recursive_directory_iterator (path (folder)))
        {
            const auto name = fs::relative (entry.path(), path (folder)).string();

            if (entry.is_symlink())
                contents[name] = "-> " + fs::read_symlink (entry.path()).string();
            else if (entry.is_regular_file())
                contents[name] = juce::File (juce::String (entry.path().string())).loadFileAsString().toStdString();
        }

        return contents;
    }

    padtest::ScratchFolder scratch;
};
} // namespace

TEST_F (SoundsCacheTest, LivesInTheUsersCacheFolder)
{
    EXPECT_EQ (getSoundsCacheFolder(), juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {})).getChildFile ("Vant/HVX"));
}

TEST_F (SoundsCacheTest, AddingKeepsTheFirstCopyOfEachKey)
{
    // Nothing readable, or no usable key: nothing is made at all.
    scratch["words.wav"].replaceWithText ("no audio");
    testsupport::addSoundToCache ("1_1", scratch["words.wav"]);
    testsupport::addSoundToCache ("", sound ("a.wav"));
    testsupport::addSoundToCache ("bad key", sound ("a.wav"));
    EXPECT_FALSE (getSoundsCacheFolder().exists());

    testsupport::addSoundToCache ("11100000_48000000", sound ("a.wav"));
    const auto first = testsupport::getCachedSound ("11100000_48000000");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_TRUE (first.isAChildOf (getSoundsCacheFolder()));
    EXPECT_EQ (padtest::readBytes (first), padtest::readBytes (scratch["a.wav"]));

    // The same key from another file changes nothing.
    testsupport::addSoundToCache ("11100000_48000000", sound ("b.wav", 880));
    EXPECT_EQ (testsupport::getCachedSound ("11100000_48000000"), first);
    EXPECT_EQ (padtest::readBytes (first), padtest::readBytes (scratch["a.wav"]));
    EXPECT_EQ (map().getNumChildren(), 1);

    // Another sound whose file has the same name gets a file of its own.
    testsupport::addSoundToCache ("22200000_48000000", sound ("other/a.wav", 220));
    const auto second = testsupport::getCachedSound ("22200000_48000000");
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (second, first);
    EXPECT_EQ (padtest::readBytes (second), padtest::readBytes (scratch["other/a.wav"]));
    EXPECT_EQ (padtest::readBytes (first), padtest::readBytes (scratch["a.wav"]));
}

TEST_F (SoundsCacheTest, LookupsDropEntriesThatNoLongerHoldASound)
{
    testsupport::addSoundToCache ("1_1", sound ("gone.wav"));
    testsupport::addSoundToCache ("2_2", sound ("broken.wav"));
    testsupport::addSoundToCache ("3_3", sound ("kept.wav"));

    testsupport::getCachedSound ("1_1").deleteFile();
    const auto broken = testsupport::getCachedSound ("2_2");
    broken.replaceWithText ("no longer audio");

    EXPECT_EQ (testsupport::getCachedSound ("1_1"), juce::File());
    EXPECT_EQ (testsupport::getCachedSound ("2_2"), juce::File());
    EXPECT_FALSE (broken.exists());
    EXPECT_EQ (testsupport::getCachedSound ("unknown"), juce::File());
    EXPECT_TRUE (testsupport::getCachedSound ("3_3").existsAsFile());

    const auto entries = map();
    ASSERT_EQ (entries.getNumChildren(), 1);
    EXPECT_EQ (entries.getChild (0).getType().toString(), "3_3");
}

TEST_F (SoundsCacheTest, LookupsNeverDeleteOutsideTheCache)
{
    // A map edited by hand to name files elsewhere: those entries are dropped, the files stay.
    const auto outsideAudio = sound ("elsewhere.wav");
    scratch["notes.txt"].replaceWithText ("keep me");

    juce::ValueTree entries (HVX_Map);
    for (const auto& [key, file] : { std::pair<const char*, juce::File> { "1_1", outsideAudio }, { "2_2", scratch["notes.txt"] } })
    {
        juce::ValueTree entry { juce::Identifier (key) };
        entry.setProperty (HVX_FilePath, file.getFullPathName(), nullptr);
        entries.appendChild (entry, nullptr);
    }
    ASSERT_TRUE (getSoundsCacheFolder().createDirectory());
    ASSERT_TRUE (saveTreeAsXmlFile (getSoundsCacheFolder().getChildFile ("Sounds.mp"), entries).wasOk());

    EXPECT_EQ (testsupport::getCachedSound ("1_1"), juce::File());
    EXPECT_EQ (testsupport::getCachedSound ("2_2"), juce::File());
    EXPECT_TRUE (outsideAudio.existsAsFile());
    EXPECT_EQ (scratch["notes.txt"].loadFileAsString(), "keep me");
    EXPECT_EQ (map().getNumChildren(), 0);
}

TEST_F (SoundsCacheTest, DeletingEmptiesTheCache)
{
    testsupport::addSoundToCache ("1_1", sound ("one.wav"));
    testsupport::addSoundToCache ("2_2", sound ("two.wav"));
    deleteSoundsCache();

    EXPECT_TRUE (getSoundsCacheFolder().isDirectory());
    EXPECT_EQ (getSoundsCacheFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (testsupport::getCachedSound ("1_1"), juce::File());

    testsupport::addSoundToCache ("3_3", sound ("three.wav"));
    const auto entries = map();
    ASSERT_EQ (entries.getNumChildren(), 1);
    EXPECT_EQ (entries.getChild (0).getType().toString(), "3_3");
}

// A map that cannot be read counts as empty, and is set aside rather than written over.
TEST_F (SoundsCacheTest, AMapThatIsNotSafeTextIsSetAside)
{
    // A map of one good entry, and an entity that names itself.
    testsupport::addSoundToCache ("1_1", sound ("one.wav"));
    const auto mapFile = getSoundsCacheFolder().getChildFile ("Sounds.mp");
    const auto text = mapFile.loadFileAsString();
    const auto unsafe = text.upToFirstOccurrenceOf ("<HVX_Map>", false, false) + "<!DOCTYPE HVX_Map [<!ENTITY a \"&a;\">]>"
                        + text.fromFirstOccurrenceOf ("<HVX_Map>", true, false).replace ("</HVX_Map>", "&a;</HVX_Map>");
    mapFile.replaceWithText (unsafe);

    EXPECT_EQ (testsupport::getCachedSound ("1_1"), juce::File());

    testsupport::addSoundToCache ("2_2", sound ("two.wav"));
    const auto entries = map();
    ASSERT_EQ (entries.getNumChildren(), 1);
    EXPECT_EQ (entries.getChild (0).getType().toString(), "2_2");
    EXPECT_EQ (getSoundsCacheFolder().getChildFile ("Sounds.refused.mp").loadFileAsString(), unsafe);

    // A map naming its file in another encoding: refused before its name becomes a text, and set
    // aside beside the first without touching it.
    auto bytes = text.toStdString();
    ASSERT_NE (bytes.find ("one.wav"), std::string::npos);
    bytes.replace (bytes.find ("one.wav"), 3, "on\xE9");
    const juce::MemoryBlock latin1 (bytes.data(), bytes.size());
    ASSERT_TRUE (mapFile.replaceWithData (latin1.getData(), latin1.getSize()));

    EXPECT_EQ (testsupport::getCachedSound ("1_1"), juce::File());
    EXPECT_EQ (testsupport::getCachedSound ("2_2"), juce::File());
    testsupport::addSoundToCache ("3_3", sound ("three.wav"));
    EXPECT_EQ (map().getNumChildren(), 1);
    EXPECT_EQ (getSoundsCacheFolder().getChildFile ("Sounds.refused.mp").loadFileAsString(), unsafe);

    juce::MemoryBlock setAside;
    ASSERT_TRUE (getSoundsCacheFolder().getChildFile ("Sounds.refused[1].mp").loadFileAsData (setAside));
    EXPECT_EQ (setAside, latin1);

    // Deleting the cache takes the maps set aside too.
    deleteSoundsCache();
    EXPECT_EQ (getSoundsCacheFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

// A long-lived user's cache: more than a megabyte of map.
TEST_F (SoundsCacheTest, AMapOfElevenThousandSoundsIsRead)
{
    testsupport::addSoundToCache ("1_1", sound ("one.wav"));
    const auto mapFile = getSoundsCacheFolder().getChildFile ("Sounds.mp");
    auto entries = map();
    ASSERT_EQ (entries.getNumChildren(), 1);

    for (int i = 0; i < 11000; ++i)
    {
        juce::ValueTree entry { juce::Identifier (juce::String (100000000 + i) + "_48000000") };
        entry.setProperty (HVX_FilePath, getSoundsCacheFolder().getChildFile ("HVXSounds/Sound " + juce::String (i) + ".wav").getFullPathName(), nullptr);
        entries.appendChild (entry, nullptr);
    }

    ASSERT_TRUE (saveTreeAsXmlFile (mapFile, entries).wasOk());
    ASSERT_GT (mapFile.getSize(), 1 << 20);

    EXPECT_TRUE (testsupport::getCachedSound ("1_1").existsAsFile());
    testsupport::addSoundToCache ("2_2", sound ("two.wav"));
    EXPECT_TRUE (testsupport::getCachedSound ("2_2").existsAsFile());
    EXPECT_EQ (loadTreeFromXmlFile (mapFile, 32 << 20).getNumChildren(), 11002);
    EXPECT_FALSE (getSoundsCacheFolder().getChildFile ("Sounds.refused.mp").exists());
}

// Links put into the cache by hand: to a folder of the user's, to the user's files. No look-up
// reads or deletes through them; their entries are dropped and the user's files stay.
TEST_F (SoundsCacheTest, LinksInsideTheCacheLeadNowhereOutOfIt)
{
    testsupport::addSoundToCache ("1_1", sound ("one.wav"));
    const auto documents = scratch["Documents"];
    sound ("Documents/tune.wav");
    documents.getChildFile ("thesis.txt").replaceWithText ("keep me");
    const auto before = contentsOf (documents);

    const auto sounds = getSoundsCacheFolder().getChildFile ("HVXSounds");
    fs::create_directory_symlink (path (documents), path (sounds.getChildFile ("ln")));
    fs::create_symlink (path (documents.getChildFile ("tune.wav")), path (sounds.getChildFile ("tune.wav")));
    fs::create_symlink (path (documents.getChildFile ("thesis.txt")), path (sounds.getChildFile ("notes.txt")));

    writeMap (getSoundsCacheFolder().getChildFile ("Sounds.mp"),
              { { "1_1", testsupport::getCachedSound ("1_1") },
                { "2_2", sounds.getChildFile ("ln/thesis.txt") },
                { "3_3", sounds.getChildFile ("ln/tune.wav") },
                { "4_4", sounds.getChildFile ("tune.wav") },
                { "5_5", sounds.getChildFile ("notes.txt") } });

    for (const auto* key : { "2_2", "3_3", "4_4", "5_5" })
        EXPECT_EQ (testsupport::getCachedSound (key), juce::File()) << key;

    EXPECT_EQ (contentsOf (documents), before);
    ASSERT_EQ (map().getNumChildren(), 1);
    EXPECT_TRUE (testsupport::getCachedSound ("1_1").existsAsFile());

    // Emptying the cache removes the links and nothing they lead to.
    deleteSoundsCache();
    EXPECT_EQ (contentsOf (documents), before);
}

// The cache's own folders made links to a folder of the user's: the cache is not used through
// them, and neither a look-up, an addition nor emptying the cache touches what they lead to.
TEST_F (SoundsCacheTest, NothingGoesThroughACacheFolderThatIsALink)
{
    const auto vant = getSoundsCacheFolder().getParentDirectory();

    for (const juce::String linked : { "Vant", "Vant/HVX", "Vant/HVX/HVXSounds" })
    {
        SCOPED_TRACE (linked);
        fs::remove_all (path (vant));

        // The user's folder, holding what the cache's paths lead to through the link.
        const auto documents = scratch["Documents " + linked.replaceCharacter ('/', '-')];
        const auto link = vant.getParentDirectory().getChildFile (linked);
        const auto below = [&] (const juce::String& cachePath) { return documents.getChildFile (cachePath.fromFirstOccurrenceOf (linked + "/", false, false)); };
        const auto thesis = juce::String ("Vant/HVX/HVXSounds/thesis.txt");

        ASSERT_TRUE (below (thesis).getParentDirectory().createDirectory());
        ASSERT_TRUE (below (thesis).replaceWithText ("keep me"));
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        fs::create_directory_symlink (path (documents), path (link));

        writeMap (getSoundsCacheFolder().getChildFile ("Sounds.mp"), { { "2_2", getSoundsCacheFolder().getChildFile ("HVXSounds/thesis.txt") } });
        const auto before = contentsOf (documents);

        EXPECT_EQ (testsupport::getCachedSound ("2_2"), juce::File());
        testsupport::addSoundToCache ("3_3", sound ("three.wav"));
        EXPECT_EQ (testsupport::getCachedSound ("3_3"), juce::File());
        EXPECT_EQ (contentsOf (documents), before);

        deleteSoundsCache();
        EXPECT_EQ (contentsOf (documents), before);
    }

    fs::remove_all (path (vant));
}

// Where the user keeps the caches is the user's choice: a link there leads to the cache itself.
TEST_F (SoundsCacheTest, TheUsersCacheFolderMayBeALink)
{
    const auto cacheHome = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    ASSERT_TRUE (scratch["elsewhere"].createDirectory());
    fs::create_directory_symlink (path (scratch["elsewhere"]), path (scratch["caches"]));
    ::setenv ("XDG_CACHE_HOME", scratch["caches"].getFullPathName().toRawUTF8(), 1);

    testsupport::addSoundToCache ("1_1", sound ("one.wav"));
    const auto cached = testsupport::getCachedSound ("1_1");
    EXPECT_TRUE (cached.isAChildOf (scratch["elsewhere/Vant/HVX/HVXSounds"]));
    EXPECT_EQ (padtest::readBytes (cached), padtest::readBytes (scratch["one.wav"]));

    ::setenv ("XDG_CACHE_HOME", cacheHome.toRawUTF8(), 1);
}

// Whatever stands where the map should be and is no plain file is set aside unopened (a FIFO
// would be waited on for ever, a link read and written through); the cache goes on with a new map.
TEST_F (SoundsCacheTest, AMapThatIsNoPlainFileIsSetAsideUnopened)
{
    const auto mapFile = getSoundsCacheFolder().getChildFile ("Sounds.mp");
    const auto outside = scratch["outside"];
    ASSERT_TRUE (outside.createDirectory());

    ASSERT_EQ (::mkfifo (path (outside.getChildFile ("fifo")).c_str(), 0600), 0);

    const std::pair<const char*, std::function<void()>> cases[] = {
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (path (mapFile).c_str(), 0600), 0); } },
        { "a folder", [&] { ASSERT_TRUE (mapFile.getChildFile ("inside").createDirectory()); } },
        { "a link to a FIFO", [&] { fs::create_symlink (path (outside.getChildFile ("fifo")), path (mapFile)); } },
        { "a link to nothing", [&] { fs::create_symlink (path (outside.getChildFile ("missing.xml")), path (mapFile)); } },
        { "a link to a map elsewhere", [&] { fs::create_symlink (path (outside.getChildFile ("notes.xml")), path (mapFile)); } },
    };

    // Each goes aside under a name of its own, whatever the earlier ones set aside are.
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].first);
        mapFile.deleteFile();

        // A map elsewhere, of a sound that is in the cache: read through a link, it would find it.
        const auto one = getSoundsCacheFolder().getChildFile ("HVXSounds/one.wav");
        ASSERT_TRUE (one.getParentDirectory().createDirectory());
        ASSERT_TRUE (sound ("one.wav").copyFileTo (one));
        writeMap (outside.getChildFile ("notes.xml"), { { "1_1", one } });
        cases[i].second();
        const auto kind = fs::symlink_status (path (mapFile)).type();
        const auto before = contentsOf (outside);

        EXPECT_EQ (testsupport::getCachedSound ("1_1"), juce::File());
        testsupport::addSoundToCache ("2_2", sound ("two.wav"));

        EXPECT_EQ (fs::symlink_status (path (mapFile)).type(), fs::file_type::regular);
        ASSERT_EQ (map().getNumChildren(), 1);
        EXPECT_EQ (map().getChild (0).getType().toString(), "2_2");
        const auto aside = i == 0 ? juce::String ("Sounds.refused.mp") : "Sounds.refused[" + juce::String (i) + "].mp";
        EXPECT_EQ (fs::symlink_status (path (getSoundsCacheFolder().getChildFile (aside))).type(), kind);
        EXPECT_EQ (contentsOf (outside), before);
    }

    const auto outsideBefore = contentsOf (outside);
    deleteSoundsCache();
    EXPECT_EQ (getSoundsCacheFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (contentsOf (outside), outsideBefore);

    // A link put in the map's place while the cache is in use is not written through either.
    {
        SoundsCache cache;
        cache.addSoundToCache ("3_3", sound ("three.wav"));
        fs::create_symlink (path (outside.getChildFile ("notes.xml")), path (mapFile));
    }

    EXPECT_EQ (contentsOf (outside), outsideBefore);
    EXPECT_EQ (fs::symlink_status (path (mapFile)).type(), fs::file_type::regular);
    EXPECT_EQ (map().getChild (0).getType().toString(), "3_3");
}

// A show's worth of look-ups and additions in one SoundsCache: one read of the map, one write, and
// none of either when nothing changed.
TEST_F (SoundsCacheTest, OneStretchOfWorkReadsAndWritesTheMapOnce)
{
    testsupport::addSoundToCache ("1_1", sound ("one.wav"));
    CacheMapWatch watch;

    {
        SoundsCache cache;
        EXPECT_TRUE (cache.getCachedSound ("1_1").existsAsFile());

        for (const auto* key : { "2_2", "3_3", "4_4" })
        {
            EXPECT_EQ (cache.getCachedSound (key), juce::File());
            cache.addSoundToCache (key, sound (juce::String (key) + ".wav"));
            EXPECT_TRUE (cache.getCachedSound (key).existsAsFile());
        }

        const auto looked = watch.take();
        EXPECT_EQ (looked.reads, 1);
        EXPECT_EQ (looked.writes, 0);

        // What another program writes meanwhile is not read again.
        const auto five = getSoundsCacheFolder().getChildFile ("HVXSounds/five.wav");
        ASSERT_TRUE (sound ("five.wav").copyFileTo (five));
        writeMap (getSoundsCacheFolder().getChildFile ("Sounds.mp"), { { "5_5", five } });
        watch.take();
        EXPECT_EQ (cache.getCachedSound ("5_5"), juce::File());
    }

    const auto counts = watch.take();
    EXPECT_EQ (counts.reads, 0);
    EXPECT_EQ (counts.writes, 1);
    EXPECT_EQ (map().getNumChildren(), 4);
    watch.take();

    {
        SoundsCache cache;
        for (const auto* key : { "1_1", "2_2", "3_3", "4_4" })
            EXPECT_TRUE (cache.getCachedSound (key).existsAsFile()) << key;
    }

    const auto unchanged = watch.take();
    EXPECT_EQ (unchanged.reads, 1);
    EXPECT_EQ (unchanged.writes, 0);
}
