/*
 * Checks the podcast list that Settings keeps. storePodcastList writes titles and colours into the
 * settings file, and applyPodcastList copies the stored titles and colours onto scanned records by
 * key. addNewPodcasts numbers the records that the list lacks. The fixture points HOME and
 * XDG_CONFIG_HOME at a fresh temporary folder and builds its own Settings there, so each test
 * touches only its own file.
 */
#include "files/PodcastRecord.h"
#include "files/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
class PodcastListTest : public ::testing::Test
{
protected:
    // The variables are set before the Settings is built, because it places its file from them.
    void SetUp() override
    {
        home = juce::File::createTempFile ("podcast-list-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        // Built in place inside the optional, so TearDown can destroy it before the folder is
        // deleted.
        owner.emplace();
        settings = &*owner;
    }

    void TearDown() override
    {
        // Settings goes first, so nothing writes into the folder after it has been removed.
        owner.reset();
        home.deleteRecursively();
    }

    /** The stored list as the file holds it now. */
    juce::ValueTree storedFromFile()
    {
        const auto text = home.getChildFile ("config/Vant/HALVEX PRO.settings").loadFileAsString();
        const auto xml = juce::parseXML (text);
        // The entry is the VALUE element whose name attribute is Podcasts. A missing step anywhere
        // gives an invalid tree.
        const auto* entry = xml != nullptr ? xml->getChildByAttribute ("name", "Podcasts") : nullptr;
        // The properties file keeps an XML value as the value's child element.
        const auto* list = entry != nullptr ? entry->getFirstChildElement() : nullptr;
        return list != nullptr ? juce::ValueTree::fromXml (*list) : juce::ValueTree();
    }

    // The colour defaults to 0x00ffffff, with alpha zero, which these tests treat as no colour
    // chosen.
    static PodcastRecord record (const juce::String& key, const juce::String& title, juce::uint32 colour = 0x00ffffff)
    {
        PodcastRecord r;
        r.key = key;
        r.title = title;
        r.colour = colour;
        return r;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File home;
    std::optional<Settings> owner;
    Settings* settings = nullptr;
};
}

TEST_F (PodcastListTest, StoresTitlesAndColoursInTheFileAndAppliesThem)
{
    // The first key becomes the child type T15_03_2020_14_05_09: a T in front, and each slash,
    // space and colon replaced by an underscore.
    settings->storePodcastList ({ record ("15/03/2020 14:05:09", "Interview", 0xff00bfa5),
                                  record ("2020-03-16 09:00:00", "Podcast 1") });

    const auto stored = storedFromFile();
    ASSERT_EQ (stored.getType().toString(), "HVXData");
    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_EQ (stored.getChild (0).getType().toString(), "T15_03_2020_14_05_09");
    // Colours are stored as lowercase hex without leading zeros, so alpha ff gives eight digits.
    EXPECT_EQ (stored.getChild (0)["Colour"].toString(), "ff00bfa5");
    EXPECT_EQ (stored.getChild (0)["FileDesc"].toString(), "Interview");
    // No colour chosen: alpha 0 leaves six digits.
    EXPECT_EQ (stored.getChild (1)["Colour"].toString(), "ffffff");

    // The keys match stored ones but in another order, plus one key the list does not have.
    std::vector<PodcastRecord> scanned { record ("2020-03-16 09:00:00", "Podcast 2"),
                                         record ("15/03/2020 14:05:09", "Podcast 1"),
                                         record ("2021-01-01 00:00:00", "Podcast 3") };
    settings->applyPodcastList (scanned);
    // Matched by key, not by position. Index 0 carries the second stored key and gets Podcast 1,
    // and the unknown key keeps its own title.
    EXPECT_EQ (scanned[0].title, "Podcast 1");
    EXPECT_EQ (scanned[1].title, "Interview");
    EXPECT_EQ (scanned[1].colour, 0xff00bfa5u);
    EXPECT_EQ (scanned[2].title, "Podcast 3");
}

TEST_F (PodcastListTest, NewRecordingsAreNumberedOnFromTheHighestStoredPodcastTitle)
{
    // The highest number among stored titles that start with Podcast is 7; My show 12 does not
    // count.
    settings->storePodcastList ({ record ("k3", "Podcast 3"), record ("k7", "Podcast 7"), record ("k12", "My show 12") });

    // Newest first, as the list gives them.
    std::vector<PodcastRecord> scanned { record ("newer", "Podcast 5"), record ("k7", "Podcast 4"),
                                         record ("older", "Podcast 3"), record ("k12", "Podcast 2"),
                                         record ("k3", "Podcast 1") };
    // Two keys are new. Since the list is newest first, older gets 8 and newer gets 9.
    // applyPodcastList then gives every record its stored title.
    settings->addNewPodcasts (scanned);
    settings->applyPodcastList (scanned);

    EXPECT_EQ (scanned[0].title, "Podcast 9");
    EXPECT_EQ (scanned[1].title, "Podcast 7");
    EXPECT_EQ (scanned[2].title, "Podcast 8");
    EXPECT_EQ (scanned[3].title, "My show 12");
    EXPECT_EQ (scanned[4].title, "Podcast 3");
}

TEST_F (PodcastListTest, AListWithoutEntriesIsNoList)
{
    // A list root with no children counts as no list at all.
    settings->getUserSettings().setValue ("Podcasts", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HVXData/>");
    EXPECT_FALSE (settings->loadPodcastListTree().isValid());

    // A first list keeps the titles the records bring.
    std::vector<PodcastRecord> scanned { record ("b", "Podcast 2"), record ("a", "Podcast 1") };
    // With no valid list, addNewPodcasts leaves the scanned titles as they are.
    settings->addNewPodcasts (scanned);
    settings->applyPodcastList (scanned);
    EXPECT_EQ (scanned[0].title, "Podcast 2");
    EXPECT_EQ (scanned[1].title, "Podcast 1");

    // Text that is not XML also gives an invalid tree.
    settings->getUserSettings().setValue ("Podcasts", "not xml");
    EXPECT_FALSE (settings->loadPodcastListTree().isValid());
}
