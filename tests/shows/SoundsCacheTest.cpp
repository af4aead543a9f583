// The sounds cache: additions and look-ups, entries that no longer hold a sound, and maps that
// cannot be read.

#include "ShowFixtures.h"

#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"
#include "files/SoundsCache.h"

using namespace ShowIdentifiers;
using namespace showtest;

namespace
{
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
    addSoundToCache ("1_1", scratch["words.wav"]);
    addSoundToCache ("", sound ("a.wav"));
    addSoundToCache ("bad key", sound ("a.wav"));
    EXPECT_FALSE (getSoundsCacheFolder().exists());

    addSoundToCache ("11100000_48000000", sound ("a.wav"));
    const auto first = getCachedSound ("11100000_48000000");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_TRUE (first.isAChildOf (getSoundsCacheFolder()));
    EXPECT_EQ (padtest::readBytes (first), padtest::readBytes (scratch["a.wav"]));

    // The same key from another file changes nothing.
    addSoundToCache ("11100000_48000000", sound ("b.wav", 880));
    EXPECT_EQ (getCachedSound ("11100000_48000000"), first);
    EXPECT_EQ (padtest::readBytes (first), padtest::readBytes (scratch["a.wav"]));
    EXPECT_EQ (map().getNumChildren(), 1);

    // Another sound whose file has the same name gets a file of its own.
    addSoundToCache ("22200000_48000000", sound ("other/a.wav", 220));
    const auto second = getCachedSound ("22200000_48000000");
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (second, first);
    EXPECT_EQ (padtest::readBytes (second), padtest::readBytes (scratch["other/a.wav"]));
    EXPECT_EQ (padtest::readBytes (first), padtest::readBytes (scratch["a.wav"]));
}

TEST_F (SoundsCacheTest, LookupsDropEntriesThatNoLongerHoldASound)
{
    addSoundToCache ("1_1", sound ("gone.wav"));
    addSoundToCache ("2_2", sound ("broken.wav"));
    addSoundToCache ("3_3", sound ("kept.wav"));

    getCachedSound ("1_1").deleteFile();
    const auto broken = getCachedSound ("2_2");
    broken.replaceWithText ("no longer audio");

    EXPECT_EQ (getCachedSound ("1_1"), juce::File());
    EXPECT_EQ (getCachedSound ("2_2"), juce::File());
    EXPECT_FALSE (broken.exists());
    EXPECT_EQ (getCachedSound ("unknown"), juce::File());
    EXPECT_TRUE (getCachedSound ("3_3").existsAsFile());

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

    EXPECT_EQ (getCachedSound ("1_1"), juce::File());
    EXPECT_EQ (getCachedSound ("2_2"), juce::File());
    EXPECT_TRUE (outsideAudio.existsAsFile());
    EXPECT_EQ (scratch["notes.txt"].loadFileAsString(), "keep me");
    EXPECT_EQ (map().getNumChildren(), 0);
}

TEST_F (SoundsCacheTest, DeletingEmptiesTheCache)
{
    addSoundToCache ("1_1", sound ("one.wav"));
    addSoundToCache ("2_2", sound ("two.wav"));
    deleteSoundsCache();

    EXPECT_TRUE (getSoundsCacheFolder().isDirectory());
    EXPECT_EQ (getSoundsCacheFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (getCachedSound ("1_1"), juce::File());

    addSoundToCache ("3_3", sound ("three.wav"));
    const auto entries = map();
    ASSERT_EQ (entries.getNumChildren(), 1);
    EXPECT_EQ (entries.getChild (0).getType().toString(), "3_3");
}

// A map that cannot be read counts as empty, and is set aside rather than written over.
TEST_F (SoundsCacheTest, AMapThatIsNotSafeTextIsSetAside)
{
    // A map of one good entry, and an entity that names itself.
    addSoundToCache ("1_1", sound ("one.wav"));
    const auto mapFile = getSoundsCacheFolder().getChildFile ("Sounds.mp");
    const auto text = mapFile.loadFileAsString();
    const auto unsafe = text.upToFirstOccurrenceOf ("<HVX_Map>", false, false) + "<!DOCTYPE HVX_Map [<!ENTITY a \"&a;\">]>"
                        + text.fromFirstOccurrenceOf ("<HVX_Map>", true, false).replace ("</HVX_Map>", "&a;</HVX_Map>");
    mapFile.replaceWithText (unsafe);

    EXPECT_EQ (getCachedSound ("1_1"), juce::File());

    addSoundToCache ("2_2", sound ("two.wav"));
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

    EXPECT_EQ (getCachedSound ("1_1"), juce::File());
    EXPECT_EQ (getCachedSound ("2_2"), juce::File());
    addSoundToCache ("3_3", sound ("three.wav"));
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
    addSoundToCache ("1_1", sound ("one.wav"));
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

    EXPECT_TRUE (getCachedSound ("1_1").existsAsFile());
    addSoundToCache ("2_2", sound ("two.wav"));
    EXPECT_TRUE (getCachedSound ("2_2").existsAsFile());
    EXPECT_EQ (loadTreeFromXmlFile (mapFile, 32 << 20).getNumChildren(), 11002);
    EXPECT_FALSE (getSoundsCacheFolder().getChildFile ("Sounds.refused.mp").exists());
}
