/*
 * Checks where Settings keeps its file, and how it reads the file, falls back to defaults and
 * saves. Each change is written at once, so closing a scope and building a new Settings acts as a
 * restart. The tests cover a damaged, unsafe, linked or non-plain file: such a file is moved
 * aside, or left untouched when it cannot be moved. The last test checks the shared instance,
 * which stays gone for the rest of the run once deleteInstance has been called.
 */
#include "files/Settings.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every test gets a fresh home and configuration folder, so nothing touches the real user's files.
class SettingsTest : public ::testing::Test
{
protected:
    // HOME is set too, so the fallback .config folder and the documents folder lie inside the
    // temporary home.
    void SetUp() override
    {
        home = juce::File::createTempFile ("settings-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", configHome().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        home.deleteRecursively();
    }

    juce::File configHome() const   { return home.getChildFile ("config"); }
    juce::File settingsFile() const { return configHome().getChildFile ("Vant/HALVEX PRO.settings"); }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File home;
};

TEST_F (SettingsTest, FileLivesInTheMakersFolderOfTheConfigurationFolder)
{
    struct Case
    {
        std::optional<juce::String> xdgConfigHome;   // nothing: unset
        const char* expectedBelowHome;
    };

    // Only an absolute, non-empty XDG_CONFIG_HOME is used. An unset, empty or relative value falls
    // back to .config in the home folder.
    const Case cases[] {
        { configHome().getFullPathName(), "config/Vant/HALVEX PRO.settings" },
        { std::nullopt, ".config/Vant/HALVEX PRO.settings" },
        { juce::String(), ".config/Vant/HALVEX PRO.settings" },
        { juce::String ("relative/path"), ".config/Vant/HALVEX PRO.settings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedBelowHome);

        // An empty optional unsets the variable, which is a different case from setting it to an
        // empty string.
        if (c.xdgConfigHome.has_value())
            ::setenv ("XDG_CONFIG_HOME", c.xdgConfigHome->toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_CONFIG_HOME");

        const auto expected = home.getChildFile (c.expectedBelowHome);

        {
            Settings settings;
            EXPECT_EQ (settings.getUserSettings().getFile(), expected);
            EXPECT_FALSE (expected.exists()) << "nothing is written before a change";

            settings.getUserSettings().setValue ("Small Window Mode", true);
            EXPECT_TRUE (expected.existsAsFile()) << "every change is saved at once";
        }

        // No folder under the maker's name, with or without a dot, is made directly in the home
        // folder.
        EXPECT_FALSE (home.getChildFile ("Vant").exists());
        EXPECT_FALSE (home.getChildFile (".Vant").exists());
        // Removes the maker's folder so the next case starts with no file.
        expected.getParentDirectory().deleteRecursively();
    }
}

TEST_F (SettingsTest, DefaultsAndStoredValuesSurviveARestart)
{
    // The documents folder must exist to serve as the default save and load position.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.createDirectory());

    {
        Settings settings;
        EXPECT_TRUE (settings.getSyncTime());
        EXPECT_TRUE (settings.getUseTooltips());
        EXPECT_FALSE (settings.getSmallWindowMode());
        EXPECT_EQ (settings.getLastSavePosition(), documents);
        EXPECT_EQ (settings.getLastLoadPosition(), documents);
        EXPECT_FALSE (settings.getUserSettings().containsKey ("WinPos"));

        settings.getUserSettings().setValue ("SyncTime", false);
        settings.getUserSettings().setValue ("Use Tooltips", false);
        settings.getUserSettings().setValue ("Small Window Mode", true);
        settings.setLastSavePosition (home);
        // The parent of configHome is the home folder, so both positions are stored as home.
        settings.setLastLoadPosition (configHome().getParentDirectory());
    }

    // Parsed directly, apart from Settings, to check the file's format.
    auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr) << "the settings file is the framework's XML properties file";
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    Settings settings;
    EXPECT_FALSE (settings.getSyncTime());
    EXPECT_FALSE (settings.getUseTooltips());
    EXPECT_TRUE (settings.getSmallWindowMode());
    EXPECT_EQ (settings.getLastSavePosition(), home);
    EXPECT_EQ (settings.getLastLoadPosition(), home);
    // A key this test never set reads back as eight L entries, so Settings supplies that value
    // itself.
    EXPECT_EQ (settings.getUserSettings().getValue ("PAD MODES"), "L,L,L,L,L,L,L,L");
}

TEST_F (SettingsTest, OnlyExistingFoldersAreRememberedAndVanishedOnesFallBack)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.createDirectory());
    const auto folder = home.getChildFile ("shows");
    const auto file = home.getChildFile ("show.hvxshow");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case
    {
        const char* what;
        juce::File argument;
        juce::File expected;
    };

    // The cases run in order against one Settings. After the folder is stored, a file or a missing
    // folder leaves it in place.
    const Case cases[] {
        { "an existing folder is stored", folder, folder },
        { "a file stores nothing", file, folder },
        { "a missing folder stores nothing", home.getChildFile ("missing"), folder },
    };

    Settings settings;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        settings.setLastSavePosition (c.argument);
        settings.setLastLoadPosition (c.argument);
        EXPECT_EQ (settings.getLastSavePosition(), c.expected);
        EXPECT_EQ (settings.getLastLoadPosition(), c.expected);
    }

    // Once the stored folder vanishes, the getters fall back to documents, and to home when
    // documents is gone too.
    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_EQ (settings.getLastSavePosition(), documents);
    EXPECT_EQ (settings.getLastLoadPosition(), documents);

    // Without a documents folder, the choosers start in the home folder.
    ASSERT_TRUE (documents.deleteRecursively());
    EXPECT_EQ (settings.getLastSavePosition(), home);
    EXPECT_EQ (settings.getLastLoadPosition(), home);
}

TEST_F (SettingsTest, ASettingsFileThatIsALinkStaysOne)
{
    // The real file lies outside the configuration folder. The link is relative to its own folder,
    // two levels up to home.
    const auto real = home.getChildFile ("dotfiles/vant.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("<PROPERTIES><VALUE name=\"SyncTime\" val=\"0\"/></PROPERTIES>"));
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink ("../../dotfiles/vant.settings", settingsFile().getFullPathName().toRawUTF8()), 0);

    {
        Settings settings;
        EXPECT_FALSE (settings.getSyncTime());
        settings.getUserSettings().setValue ("Small Window Mode", true);
    }

    // Saving went through the link: it is still a link, and its target holds the new key.
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    Settings settings;
    EXPECT_FALSE (settings.getSyncTime());
    EXPECT_TRUE (settings.getSmallWindowMode());
    EXPECT_TRUE (real.loadFileAsString().contains ("Small Window Mode"));
}

TEST_F (SettingsTest, UnreadableFileGivesTheDefaults)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    // The XML stops in the middle of an attribute, so parsing fails and every getter returns its
    // default.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"SyncTime\" val"));

    Settings settings;
    EXPECT_TRUE (settings.getSyncTime());
    EXPECT_TRUE (settings.getUseTooltips());
    EXPECT_FALSE (settings.getSmallWindowMode());
}

// The framework's parser must never see text that would overflow its stack or fill the memory:
// such a file is kept under another name and the settings start from their defaults.
TEST_F (SettingsTest, AFileThatIsNotSafeXmlIsSetAsideBeforeItIsRead)
{
    // Three files are refused in turn: a self-referencing entity, 100000 nested open tags, and a
    // value that holds such an entity once unescaped.
    const juce::String unsafe[] = {
        "<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;\">]><PROPERTIES><VALUE name=\"SyncTime\" val=\"&a;\"/></PROPERTIES>",
        "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 100000) + "</PROPERTIES>",
        // A value that the framework would parse as XML when it saves the file again.
        "<PROPERTIES><VALUE name=\"Podcasts\" val=\"&lt;!DOCTYPE a [&lt;!ENTITY a &quot;&amp;a;&quot;&gt;]&gt;&lt;a&gt;&amp;a;&lt;/a&gt;\"/>"
        "<VALUE name=\"SyncTime\" val=\"0\"/></PROPERTIES>",
    };

    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    // The first refused file takes the .refused suffix, and later ones add -2, -3 and so on.
    const auto refused = settingsFile().getSiblingFile ("HALVEX PRO.settings.refused");

    // Each refused file is kept beside the earlier ones.
    const juce::File asideAs[] = { refused, refused.getSiblingFile ("HALVEX PRO.settings.refused-2"),
                                   refused.getSiblingFile ("HALVEX PRO.settings.refused-3") };

    for (size_t i = 0; i < std::size (unsafe); ++i)
    {
        ASSERT_TRUE (settingsFile().replaceWithText (unsafe[i]));
        {
            Settings settings;
            EXPECT_TRUE (settings.getSyncTime());
            EXPECT_TRUE (settings.loadPodcastListTree() == juce::ValueTree());
        }

        // Every earlier refused file is still there, unchanged, beside the new one.
        for (size_t j = 0; j <= i; ++j)
            EXPECT_EQ (asideAs[j].loadFileAsString(), unsafe[j]) << j;
    }

    // A file of the program's own, with XML among its values, stays where it is.
    for (const auto& file : asideAs)
        file.deleteFile();
    {
        // A file the program wrote itself, with escaped XML in a value, must be read back and not
        // refused.
        Settings settings;
        settings.getUserSettings().setValue ("SyncTime", false);
        settings.getUserSettings().setValue ("Podcasts", "<HVXData><T1 FileDesc=\"Tom &amp; Jerry\"/></HVXData>");
        settings.setLastSavePosition (home);
    }

    Settings settings;
    EXPECT_FALSE (settings.getSyncTime());
    EXPECT_TRUE (settings.loadPodcastListTree().isValid());
    // No .refused file appears, so this file was not set aside.
    EXPECT_FALSE (refused.exists());
}

// A refused file that cannot be moved aside (here every name for it is taken by a folder) is still
// never read, and never saved over: the run keeps its settings in memory.
TEST_F (SettingsTest, ARefusedFileThatCannotBeMovedIsNeitherReadNorReplaced)
{
    const juce::String unsafe[] = {
        "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 200000) + "</PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Podcasts\" val=\"&lt;!DOCTYPE a [&lt;!ENTITY a &quot;&amp;a;&quot;&gt;]&gt;&lt;a&gt;&amp;a;&lt;/a&gt;\"/>"
        "<VALUE name=\"SyncTime\" val=\"0\"/></PROPERTIES>",
    };

    // The .refused name and -2 through -100 are all taken by folders, so the refused file has
    // nowhere to go.
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.getChildFile ("HALVEX PRO.settings.refused").createDirectory());
    for (int n = 2; n <= 100; ++n)
        ASSERT_TRUE (folder.getChildFile ("HALVEX PRO.settings.refused-" + juce::String (n)).createDirectory());

    for (const auto& text : unsafe)
    {
        ASSERT_TRUE (settingsFile().replaceWithText (text));
        {
            Settings settings;
            EXPECT_TRUE (settings.getSyncTime());
            EXPECT_TRUE (settings.loadPodcastListTree() == juce::ValueTree());

            settings.getUserSettings().setValue ("Small Window Mode", true);
            settings.setLastSavePosition (home);
            EXPECT_TRUE (settings.getSmallWindowMode()) << "the run's changes are kept in memory";
            EXPECT_EQ (settings.getLastSavePosition(), home);
        }
        // After the Settings closes, the file still holds the unsafe text unchanged, so the run's
        // changes were never saved.
        EXPECT_EQ (settingsFile().loadFileAsString(), text);
        // The settings file is the only file in the folder; the refused names are folders and no
        // new file was made.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    }
}

// A settings file that is no plain file would hold the start for ever once opened to be read (a
// FIFO, directly or through a link), or cannot be read at all (a folder): it is never opened as a
// file, but set aside as an unsafe one is, and the settings start from their defaults and are saved
// in a new file.
TEST_F (SettingsTest, ASettingsFileThatIsNoPlainFileIsSetAsideWithoutBeingWaitedOn)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    const auto path = settingsFile().getFullPathName().toStdString();
    const auto refused = settingsFile().getSiblingFile ("HALVEX PRO.settings.refused");

    // lstat reports the entry itself rather than a link's target, so a link to a FIFO is seen as a
    // link. Zero means there is no entry.
    const auto kindOf = [] (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0u;
    };

    for (const juce::String kind : { "FIFO", "link to a FIFO", "folder" })
    {
        SCOPED_TRACE (kind);
        // Stays null in the folder case.
        std::unique_ptr<testsupport::WatchedFifo> fifo;

        if (kind == "folder")
        {
            ASSERT_TRUE (settingsFile().createDirectory());
        }
        else
        {
            // In the link case the FIFO lives at home/pipe, and the settings path becomes an
            // absolute link to it.
            const auto pipe = kind == "FIFO" ? path : home.getChildFile ("pipe").getFullPathName().toStdString();
            fifo = std::make_unique<testsupport::WatchedFifo> (pipe);
            ASSERT_TRUE (fifo->wasMade());

            if (pipe != path)
            {
                ASSERT_EQ (::symlink (pipe.c_str(), path.c_str()), 0);
            }
        }

        // The kind as made, to compare with what ends up under the refused name.
        const auto made = kindOf (settingsFile());

        {
            Settings settings;
            EXPECT_TRUE (settings.getSyncTime());
            EXPECT_FALSE (settings.getSmallWindowMode());
            settings.getUserSettings().setValue ("Small Window Mode", true);
        }

        // The entry was moved aside without changing its kind: it is still a FIFO, a link or a
        // folder.
        EXPECT_EQ (kindOf (refused), made);
        // A regular file took its place when the change was saved.
        EXPECT_EQ (kindOf (settingsFile()), (unsigned) S_IFREG);
        // A new Settings reads the saved value back from the new file.
        EXPECT_TRUE (Settings().getSmallWindowMode());

        EXPECT_FALSE (fifo != nullptr && fifo->released());

        // remove_all removes a refused folder as well as a FIFO or a link, so each kind starts
        // afresh.
        std::filesystem::remove_all (refused.getFullPathName().toStdString());
        std::filesystem::remove (path);
    }
}

TEST_F (SettingsTest, SingletonIsMadeOncePerRun)
{
    auto* first = Settings::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (Settings::getInstance(), first);

    // After deleteInstance, getInstance returns null rather than building a new instance.
    Settings::deleteInstance();
    EXPECT_EQ (Settings::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (Settings::getInstance(), nullptr) << "a request after the shutdown deletion builds nothing";
}
}
