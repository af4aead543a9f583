// Saving and loading whole shows against simulated consoles watched by the DeviceManager: the
// archive's members, the sounds cache at work, a round trip onto a blank console, the order of the
// load on the wire, archives that must change nothing, and cancels.

#include "CacheMapWatch.h"
#include "ShowFixtures.h"
#include "SoundShapes.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "device/SoundKey.h"
#include "device_model/ConsoleFixture.h"
#include "device_model/MessageLoop.h"
#include "device/CurrentBank.h"
#include "device/ConsoleSettingsFile.h"
#include "files/PadSoundConverter.h"
#include "files/PadTransfers.h"
#include "files/ProgressComponent.h"
#include "files/Settings.h"
#include "files/ShowArchive.h"
#include "files/ShowContents.h"
#include "files/ShowDialogs.h"
#include "files/ShowFile.h"
#include "files/ShowIdentifiers.h"
#include "files/SoundsCache.h"
#include "support/ProgressWindowActions.h"
#include "support/SoundsCacheLooks.h"
#include "support/WatchedFifo.h"
#include "support/ZipMemberNames.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>

using namespace ShowIdentifiers;
using namespace showtest;
using devicetest::pumpUntil;
using padtest::Bytes;

namespace
{
PodcastComms& comms()
{
    return *PodcastComms::getInstance();
}

juce::String keyOf (const Bytes& pcm)
{
    return makeSoundKey (sim::ConsoleSimulator::crc32 (pcm.data(), pcm.size()), (juce::uint32) pcm.size());
}

juce::StringArray memberNames (const juce::File& archive)
{
    juce::ZipFile zip (archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    return names;
}

juce::ValueTree contentsOf (const juce::File& archive, const juce::File& scratchFolder)
{
    juce::ZipFile zip (archive);
    const auto* entry = zip.getEntry (show_hvxcontents.toString());

    if (entry == nullptr || zip.uncompressEntry (zip.getIndexOfFileName (entry->filename), scratchFolder).failed())
        return {};

    return loadTreeFromXmlFile (scratchFolder.getChildFile (entry->filename));
}

class ShowTransfer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static testsupport::PrivateBus bus;
        DeviceManager::getInstance()->startThread();
    }

    void SetUp() override
    {
        deleteSoundsCache();

        ShowDialogs dialogs;
        dialogs.chooseShowToSave = [this] (const juce::File& initial) { saveInitial = initial; return saveTarget; };
        dialogs.chooseShowToOpen = [this] (const juce::File& folder) { openFolder = folder; return openTarget; };
        dialogs.showMessage = [this] (const juce::String& message) { messages.add (message); };
        ShowDialogs::set (dialogs);

        auto transferDialogs = AudioUtils::PadTransfers::nativeDialogs();
        transferDialogs.showError = [this] (const juce::String& message) { errors.add (message); };
        AudioUtils::PadTransfers::setDialogs (transferDialogs);

        plug (consoleA);
    }

    void TearDown() override
    {
        comms().waitUntilIdle();
        consoleA.unplug();
        consoleB.unplug();
        ShowDialogs::set (ShowDialogs::nativeDialogs());
        AudioUtils::PadTransfers::setDialogs (AudioUtils::PadTransfers::nativeDialogs());
    }

    /** Makes console the only one on the bus, connected. */
    void plug (sim::ConsoleSimulator& console)
    {
        consoleA.unplug();
        consoleB.unplug();
        ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));
        console.clearCommandLog();
    }

    void setSound (sim::ConsoleSimulator& console, int pad, const juce::String& name, std::uint8_t channels, const Bytes& pcm)
    {
        auto p = console.pad (pad);
        p.name = name.toStdString();
        console.setPad (pad, p);
        console.setPadSound (pad, channels, pcm);
    }

    /** Every pad named, styled and coloured, sounds on some (one of them twice), bank names that
        need escaping, and a settings block. */
    void fillConsoleA()
    {
        for (int i = 0; i < 64; ++i)
        {
            sim::ConsoleSimulator::Pad p;
            p.red = (std::uint8_t) (i * 4);
            p.green = (std::uint8_t) (255 - i);
            p.blue = (std::uint8_t) (i * 3 + 1);
            p.style = (std::uint8_t) (i % 4);
            p.name = "Pad " + std::to_string (i);
            consoleA.setPad (i, p);
        }

        setSound (consoleA, 0, "Intro", 1, pcmPattern (6000, 1));
        setSound (consoleA, 5, "Intro again", 1, pcmPattern (6000, 1));
        setSound (consoleA, 12, "a/b:c", 2, pcmPattern (8192, 2));
        setSound (consoleA, 20, "..", 1, pcmPattern (3002, 3));
        setSound (consoleA, 63, "Outro", 1, pcmPattern (2048, 4));

        for (int b = 0; b < 8; ++b)
            consoleA.setBankName (b, "B" + std::to_string (b) + " <&\"'>");

        consoleA.setSettingsBlock (pcmPattern (1024, 9));
    }

    void save (const juce::File& target)
    {
        saveTarget = target;
        saveShow();
    }

    /** The write frames (mode 0) that reached the console. */
    static std::vector<int> writeCommands (const sim::ConsoleSimulator& console)
    {
        std::vector<int> commands;
        for (const auto& entry : console.commandLog())
            if (! entry.isDataBlock && entry.mode() == 0)
                commands.push_back (entry.command());
        return commands;
    }

    static int framesOf (const sim::ConsoleSimulator& console, int command)
    {
        const auto log = console.commandLog();
        return (int) std::count_if (log.begin(), log.end(), [command] (const auto& e) { return ! e.isDataBlock && e.command() == command; });
    }

    sim::ConsoleSimulator consoleA { sim::ConsoleSimulator::normalProductId, "A" };
    sim::ConsoleSimulator consoleB { sim::ConsoleSimulator::normalProductId, "B" };
    padtest::ScratchFolder scratch;
    juce::File saveTarget, openTarget, saveInitial, openFolder;
    juce::StringArray messages, errors;
};
} // namespace

TEST_F (ShowTransfer, SaveWritesOneMemberPerSoundAndMapsEachKeyOnce)
{
    const auto kick = pcmPattern (4000, 1), snare = pcmPattern (4002, 2), hat = pcmPattern (2000, 3), tom = pcmPattern (2002, 4);
    setSound (consoleA, 0, "Kick", 1, kick);
    setSound (consoleA, 1, "Kick", 1, snare);
    setSound (consoleA, 2, "Kick", 1, kick);     // the same sound again: taken from the cache
    setSound (consoleA, 9, "a/b", 1, hat);       // a name that is no file name
    setSound (consoleA, 10, "..", 1, tom);       // a name that would be no file of its own

    const auto lastSaveFolder = Settings::getInstance()->getLastSavePosition();
    currentBank.store (5);
    save (scratch["first.hvxshow"]);

    EXPECT_EQ (saveInitial, lastSaveFolder.getChildFile ("Untitled.hvxshow"));
    EXPECT_EQ (Settings::getInstance()->getLastSavePosition(), scratch.get());
    EXPECT_EQ (currentBank.load(), 0);

    EXPECT_EQ (memberNames (scratch["first.hvxshow"]),
               juce::StringArray ({ "HVX.hvxsettings", "Kick.wav", "Kick[1].wav", "Kick[2].wav", "Pad 11.wav", "a_b.wav", "show.hvxcontents" }));
    EXPECT_EQ (framesOf (consoleA, 15), 4);

    const auto contents = contentsOf (scratch["first.hvxshow"], scratch["unpacked"]);
    const auto map = contents.getChildWithName (HVX_Map);
    ASSERT_EQ (map.getNumChildren(), 4);
    const std::pair<juce::String, juce::String> entries[] = { { keyOf (kick), "Kick.wav" }, { keyOf (snare), "Kick[1].wav" },
                                                              { keyOf (hat), "a_b.wav" }, { keyOf (tom), "Pad 11.wav" } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (map.getChild (i).getType().toString(), entries[i].first);
        EXPECT_EQ (map.getChild (i)[HVX_FilePath].toString(), entries[i].second);
    }

    // A second save of the same console reads no sound back.
    consoleA.clearCommandLog();
    save (scratch["second.hvxshow"]);
    EXPECT_EQ (framesOf (consoleA, 15), 0);
    EXPECT_EQ (framesOf (consoleA, 9), 0);
    EXPECT_EQ (memberNames (scratch["second.hvxshow"]).size(), 7);

    EXPECT_TRUE (messages.isEmpty());
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_TRUE (showFolders().isEmpty());
}

// However many sounds a save or a load handles, the sounds cache's map is read once and written
// once.
TEST_F (ShowTransfer, ASaveAndALoadReadTheCacheMapOnceAndWriteItOnce)
{
    const auto kick = pcmPattern (4000, 1);
    setSound (consoleA, 0, "Kick", 1, kick);
    setSound (consoleA, 1, "Snare", 1, pcmPattern (4002, 2));
    setSound (consoleA, 2, "Kick", 1, kick);
    setSound (consoleA, 3, "Hat", 1, pcmPattern (2000, 3));

    // A cache whose map holds one other sound.
    const auto other = scratch["other.wav"];
    padtest::writeWav (other, 48000, 1, 480, padtest::sine (440, 48000));
    testsupport::addSoundToCache ("1_1", other);
    CacheMapWatch watch;

    save (scratch["a.hvxshow"]);
    const auto saved = watch.take();
    EXPECT_EQ (saved.reads, 1);
    EXPECT_EQ (saved.writes, 1);
    EXPECT_EQ (framesOf (consoleA, 15), 3);

    // The load, onto a cache that holds none of them again.
    deleteSoundsCache();
    testsupport::addSoundToCache ("1_1", other);
    plug (consoleB);
    watch.take();
    EXPECT_TRUE (loadShow (scratch["a.hvxshow"]));
    const auto loaded = watch.take();
    EXPECT_EQ (loaded.reads, 1);
    EXPECT_EQ (loaded.writes, 1);

    EXPECT_EQ (loadTreeFromXmlFile (getSoundsCacheFolder().getChildFile ("Sounds.mp")).getNumChildren(), 4);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}

// A FIFO in place of the cache's map is set aside unopened: the save neither waits on it nor stops.
TEST_F (ShowTransfer, ASaveGoesOnPastAFifoInPlaceOfTheCacheMap)
{
    setSound (consoleA, 0, "Kick", 1, pcmPattern (4000, 1));
    ASSERT_TRUE (getSoundsCacheFolder().createDirectory());
    ASSERT_EQ (::mkfifo (getSoundsCacheFolder().getChildFile ("Sounds.mp").getFullPathName().toRawUTF8(), 0600), 0);

    save (scratch["fifo.hvxshow"]);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (memberNames (scratch["fifo.hvxshow"]), juce::StringArray ({ "HVX.hvxsettings", "Kick.wav", "show.hvxcontents" }));
    EXPECT_TRUE (testsupport::getCachedSound (keyOf (consoleA.padSound (0))).existsAsFile());

    struct stat info {};
    ASSERT_EQ (::lstat (getSoundsCacheFolder().getChildFile ("Sounds.refused.mp").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

TEST_F (ShowTransfer, RoundTripOntoABlankConsole)
{
    fillConsoleA();
    save (scratch["a.hvxshow"]);
    ASSERT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    plug (consoleB);
    openTarget = scratch["a.hvxshow"];
    const auto lastLoadFolder = Settings::getInstance()->getLastLoadPosition();
    currentBank.store (3);
    EXPECT_TRUE (loadShowDialog());
    EXPECT_EQ (openFolder, lastLoadFolder);
    EXPECT_EQ (Settings::getInstance()->getLastLoadPosition(), scratch.get());
    EXPECT_EQ (currentBank.load(), 0);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    for (int i = 0; i < 64; ++i)
    {
        const auto a = consoleA.pad (i), b = consoleB.pad (i);
        EXPECT_EQ (b.name, a.name) << i;
        EXPECT_EQ (b.style, a.style) << i;
        EXPECT_EQ (std::tie (b.red, b.green, b.blue), std::tie (a.red, a.green, a.blue)) << i;
        EXPECT_EQ (b.channels, a.channels) << i;
        EXPECT_EQ (consoleB.padSound (i), consoleA.padSound (i)) << i;
    }

    for (int bank = 0; bank < 8; ++bank)
        EXPECT_EQ (consoleB.bankName (bank), consoleA.bankName (bank));

    EXPECT_EQ (consoleB.settingsBlock(), consoleA.settingsBlock());

    // On the wire: every bank cleared before anything else is written, the settings before the
    // first sound.
    const auto written = writeCommands (consoleB);
    ASSERT_GE (written.size(), 8u);
    EXPECT_EQ (std::vector<int> (written.begin(), written.begin() + 8), std::vector<int> (8, 19));
    const auto settings = std::find (written.begin(), written.end(), 21);
    const auto firstSound = std::find (written.begin(), written.end(), 3);
    EXPECT_TRUE (settings == written.begin() + 8);
    EXPECT_TRUE (firstSound > settings && firstSound != written.end());

    // The model was read again, and the soundboard starts at bank 1.
    EXPECT_EQ (comms().getShowData().getPad (12).crc, keyOf (consoleA.padSound (12)));
    EXPECT_TRUE (showFolders().isEmpty());
}

// Shows saved by the build of 5c1c8ce, which every later build must load. Both were made by a test
// added for the purpose to that build's ShowTransfer fixture, saving with saveShow from a simulated
// console: saved-read-back holds two sounds read back from the console (pads "Intro" and "Bed"),
// named and coloured pads, a bank name and a settings block; saved-from-cache holds the files of
// soundsWithSomethingAfter, each sent to a pad with transferFilesToPads and then added to the sounds
// cache as it was, as that build's loads left them there, so that the save copied them unchanged.
TEST_F (ShowTransfer, ShowsSavedByAnEarlierBuildLoad)
{
    for (const auto* name : { "saved-read-back.hvxshow", "saved-from-cache.hvxshow" })
    {
        SCOPED_TRACE (name);
        const auto show = juce::File (VANT_SHOW_FIXTURES).getChildFile (name);
        const auto contents = contentsOf (show, scratch[juce::String (name) + "-contents"]);
        ASSERT_TRUE (contents.isValid());
        plug (consoleB);

        EXPECT_TRUE (loadShow (show));

        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
        juce::ZipFile zip (show);
        const std::unique_ptr<juce::InputStream> settings (zip.createStreamForEntry (zip.getIndexOfFileName (ShowArchive::settingsMemberName)));
        ASSERT_NE (settings, nullptr);
        juce::MemoryBlock block;
        settings->readIntoMemoryBlock (block);
        const auto* bytes = (const std::uint8_t*) block.getData() + ConsoleSettingsFile::headerSize;
        EXPECT_EQ (consoleB.settingsBlock(), std::vector<std::uint8_t> (bytes, bytes + ConsoleSettingsFile::uploadBlockSize));
        int sounds = 0;

        for (int b = 0; b < 8; ++b)
        {
            const auto bank = contents.getChild (b + 1);
            EXPECT_EQ (juce::String (consoleB.bankName (b)), bank[Bank_Name].toString()) << b;

            for (int p = 0; p < 8; ++p)
            {
                const auto pad = bank.getChild (p);
                const auto key = pad[Pad_CRC].toString();
                EXPECT_EQ (juce::String (consoleB.pad (b * 8 + p).name), pad[Pad_Name].toString()) << b << " " << p;
                EXPECT_EQ (key.isEmpty() ? juce::String() : keyOf (consoleB.padSound (b * 8 + p)), key) << b << " " << p;
                sounds += key.isNotEmpty() ? 1 : 0;
            }
        }

        EXPECT_GE (sounds, 2);
    }
}

// Sounds of every shape a pad takes, sent to pads and cached as they are (as loads leave them in
// the sounds cache), are saved into a show as they are, and loading it onto a cleared console puts
// the same sound on every pad.
TEST_F (ShowTransfer, EveryShapeOfPadSoundIsSavedAndLoadsBack)
{
    const auto shapes = soundShapes (juce::File (VANT_MP3_FIXTURES));
    int pad = 0;

    for (const auto& shape : shapes)
    {
        const auto file = scratch[shape.file];
        ASSERT_TRUE (file.replaceWithData (shape.bytes.getData(), shape.bytes.getSize()));
        ASSERT_EQ (comms().transferFilesToPads ({ file.getFullPathName() }, pad, 1), ConsoleOutcome::whole) << shape.file;
        comms().waitUntilIdle();
        const auto key = comms().getShowData().getPad (pad).crc;
        ASSERT_TRUE (key.isNotEmpty()) << shape.file;
        testsupport::addSoundToCache (key, file);
        ++pad;
    }

    ASSERT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    save (scratch["shapes.hvxshow"]);
    EXPECT_EQ (framesOf (consoleA, 15), 0);   // every sound came from the cache

    plug (consoleB);
    EXPECT_TRUE (loadShow (scratch["shapes.hvxshow"]));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    for (size_t i = 0; i < shapes.size(); ++i)
    {
        EXPECT_FALSE (consoleA.padSound ((int) i).empty()) << shapes[i].file;
        EXPECT_EQ (consoleB.padSound ((int) i), consoleA.padSound ((int) i)) << shapes[i].file;
    }
}

//==============================================================================
namespace
{
using Member = std::pair<juce::String, juce::MemoryBlock>;

juce::MemoryBlock textBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

class BadShows : public ShowTransfer
{
protected:
    /** The contents of a small show whose bank 0 pad 0 holds the sound "s.wav" under key 1_1. */
    juce::MemoryBlock contents (int banks = 8, const juce::String& soundPath = "s.wav")
    {
        juce::ValueTree show (HVX_Show);
        juce::ValueTree map (HVX_Map);
        show.appendChild (map, nullptr);
        juce::ValueTree entry ("1_1");
        entry.setProperty (HVX_FilePath, soundPath, nullptr);
        map.appendChild (entry, nullptr);

        for (int b = 0; b < banks; ++b)
        {
            juce::ValueTree bank (HVX_Bank);
            bank.setProperty (Bank_Name, "Loaded", nullptr);
            juce::ValueTree pad (HVX_Pad);
            pad.setProperty (Pad_Name, "Loaded", nullptr);
            pad.setProperty (Pad_CRC, b == 0 ? "1_1" : "", nullptr);
            bank.appendChild (pad, nullptr);
            show.appendChild (bank, nullptr);
        }

        const auto file = scratch["contents.xml"];
        EXPECT_TRUE (saveTreeAsXmlFile (file, show).wasOk());
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    juce::MemoryBlock sound()
    {
        padtest::writeWav (scratch["tone.wav"], 48000, 1, 2400, padtest::sine (440, 48000));
        juce::MemoryBlock bytes;
        scratch["tone.wav"].loadFileAsData (bytes);
        return bytes;
    }

    juce::File archive (const juce::String& name, const std::vector<Member>& members, const juce::File& symlink = {})
    {
        juce::ZipFile::Builder builder;
        for (const auto& [path, bytes] : members)
            builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, path, juce::Time::getCurrentTime());
        if (symlink != juce::File())
            builder.addFile (symlink, 0, "link.wav");

        const auto file = scratch[name + ".hvxshow"];
        juce::FileOutputStream out (file);
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return file;
    }

    /** Rewrites the size that archive records for each member whose name begins with prefix, in
        its local header and its central directory entry, as a damaged or malicious file has it. */
    static void recordSize (const juce::File& archive, const juce::String& prefix, juce::uint32 size)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (archive.loadFileAsData (bytes));
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        const auto length = (size_t) prefix.getNumBytesAsUTF8();

        auto nameAt = [&] (size_t at) { return at + length <= bytes.getSize() && std::memcmp (data + at, prefix.toRawUTF8(), length) == 0; };
        auto putSize = [&] (size_t at) { for (size_t i = 0; i < 4; ++i) data[at + i] = (juce::uint8) (size >> (8 * i)); };

        for (size_t at = 0; at + 46 <= bytes.getSize(); ++at)
        {
            const auto signature = juce::ByteOrder::littleEndianInt (data + at);

            if (signature == 0x04034b50 && nameAt (at + 30))
                putSize (at + 22);
            else if (signature == 0x02014b50 && nameAt (at + 46))
                putSize (at + 24);
        }

        ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    /** A good show with one unused member, stored under name. */
    juce::File archiveWithMemberNamed (const juce::String& file, const std::string& name)
    {
        const std::string placeholder (name.size(), 'q');
        const auto result = archive (file, { { "show.hvxcontents", contents() }, { "s.wav", sound() },
                                             { juce::String (placeholder), textBlock ("unused") } });
        EXPECT_TRUE (renameZipMember (result, placeholder, name));
        return result;
    }
};
} // namespace

// A stored name that is not a text is refused before any text operation on it: other encodings,
// broken or overlong UTF-8, a zero byte, and names longer than any file name.
TEST_F (BadShows, MembersNamedInNoTextAreRefused)
{
    const std::pair<const char*, std::string> names[] = {
        { "stray", std::string ("a\xAF") },
        { "nested-stray", std::string ("a/\xAF") },
        { "latin1", std::string ("caf\xE9.wav") },
        { "cut-short", std::string ("ab\xE2\x82") },
        { "overlong", std::string ("a\xC0\xAF") },
        { "surrogate", std::string ("a\xED\xA0\x80") },
        { "zero", std::string ("a\0b", 3) },
        { "long", std::string (256, 'n') },
    };

    for (const auto& [file, name] : names)
    {
        messages.clear();
        consoleA.clearCommandLog();
        const auto show = archiveWithMemberNamed (file, name);

        EXPECT_TRUE (loadShow (show)) << file;

        ASSERT_EQ (messages.size(), 1) << file;
        EXPECT_EQ (messages[0], "\"" + show.getFileName() + "\" cannot be loaded: its contents are missing or damaged. "
                                "The console was not changed.");
        EXPECT_TRUE (writeCommands (consoleA).empty()) << file;
        EXPECT_TRUE (showFolders().isEmpty()) << file;
    }

    // Names as long as a file name can be, and in any script, are names all the same.
    messages.clear();
    EXPECT_TRUE (loadShow (archiveWithMemberNamed ("fine", std::string (255, 'n'))));
    EXPECT_TRUE (loadShow (archiveWithMemberNamed ("accented", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5.wav")));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (consoleA.pad (0).soundSize, 4800u);
}

// A sound the pads cannot take is refused with the converter's own reason, as a dropped file is.
TEST_F (BadShows, RefusedSoundsTellTheConvertersReason)
{
    const std::pair<const char*, juce::MemoryBlock> sounds[] = {
        { "text", textBlock ("text") },
        { "many-channels", padtest::rawWav (48000, 3000, 16, 4) },
        { "fast", padtest::rawWav (2100000000, 1, 16, 100) },
    };

    for (const auto& [file, bytes] : sounds)
    {
        messages.clear();
        ASSERT_TRUE (scratch["s.wav"].replaceWithData (bytes.getData(), bytes.getSize()));
        const auto reason = AudioUtils::PadSoundConverter::canConvert (scratch["s.wav"]);
        ASSERT_TRUE (reason.failed()) << file;

        const auto show = archive (file, { { "show.hvxcontents", contents() }, { "s.wav", bytes } });
        EXPECT_TRUE (loadShow (show));

        ASSERT_EQ (messages.size(), 1) << file;
        EXPECT_EQ (messages[0], "\"" + show.getFileName() + "\" cannot be loaded: the sound \"s.wav\" in it "
                                    + reason.getErrorMessage() + ". The console was not changed.");
    }
}

// Only the header and block of the settings member are ever sent: nothing past them is unpacked.
TEST_F (BadShows, SettingsAreUnpackedNoFurtherThanTheyAreRead)
{
    const auto read = (size_t) (ConsoleSettingsFile::headerSize + ConsoleSettingsFile::uploadBlockSize);
    juce::MemoryBlock settings (ConsoleSettingsFile::header(), (size_t) ConsoleSettingsFile::headerSize);
    settings.setSize (16 << 20, true);
    for (size_t i = ConsoleSettingsFile::headerSize; i < read; ++i)
        settings[i] = (char) (i * 7);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "large", settings },
        { "short", textBlock ("settings") },
    };

    for (const auto& [name, bytes] : cases)
    {
        juce::FileInputStream zip (archive (name, { { "show.hvxcontents", contents() }, { "s.wav", sound() },
                                                    { "HVX.hvxsettings", bytes } }));
        const auto folder = scratch[juce::String ("unpacked-") + name];
        ASSERT_TRUE (folder.createDirectory());
        juce::ValueTree unpacked;

        ASSERT_TRUE (ShowArchive::unpack (zip, folder, unpacked).wasOk()) << name;

        juce::MemoryBlock unpackedSettings;
        ASSERT_TRUE (folder.getChildFile ("HVX.hvxsettings").loadFileAsData (unpackedSettings));
        EXPECT_EQ (unpackedSettings, juce::MemoryBlock (bytes.getData(), juce::jmin (read, bytes.getSize()))) << name;
    }

    // What is unpacked still loads the console's settings.
    consoleA.clearCommandLog();
    EXPECT_TRUE (loadShow (archive ("sent", { { "show.hvxcontents", contents() }, { "s.wav", sound() }, { "HVX.hvxsettings", settings } })));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (consoleA.settingsBlock(), std::vector<std::uint8_t> ((const std::uint8_t*) settings.begin() + ConsoleSettingsFile::headerSize,
                                                                    (const std::uint8_t*) settings.begin() + read));
}

TEST_F (BadShows, AreRefusedBeforeTheConsoleIsTouched)
{
    const auto outside = temporaryFolder().getChildFile ("x");
    const auto absolute = scratch["abs-target"];
    ASSERT_TRUE (scratch["linked.wav"].replaceWithText ("target"));
    ASSERT_TRUE (scratch["linked.wav"].createSymbolicLink (scratch["link"], true));

    const Member good[] = { { "show.hvxcontents", contents() }, { "s.wav", sound() } };
    const auto withGood = [&] (std::vector<Member> more)
    {
        more.insert (more.begin(), std::begin (good), std::end (good));
        return more;
    };

    const std::pair<juce::File, const char*> cases[] = {
        { archive ("up", withGood ({ { "../x", textBlock ("escaped") } })), "upwards" },
        { archive ("absolute", withGood ({ { absolute.getFullPathName(), textBlock ("escaped") } })), "absolute" },
        { archive ("nested", withGood ({ { "a/../../x", textBlock ("escaped") } })), "nested upwards" },
        { archive ("symlink", withGood ({}), scratch["link"]), "symbolic link" },
        { archive ("unnamed", withGood ({ { "", textBlock ("escaped") } })), "empty name" },
        { archive ("no-contents", { { "s.wav", sound() } }), "no contents" },
        { archive ("not-xml", { { "show.hvxcontents", textBlock ("hello") }, { "s.wav", sound() } }), "not XML" },
        { archive ("entity", { { "show.hvxcontents", textBlock ("<?xml version=\"1.0\"?><!DOCTYPE HVX_Show [<!ENTITY a \"&a;\">]>"
                                                                "<HVX_Show>&a;</HVX_Show>") } }), "self-naming entity" },
        { archive ("deep", { { "show.hvxcontents", textBlock ("<HVX_Show>" + juce::String::repeatedString ("<a>", 9000)
                                                              + juce::String::repeatedString ("</a>", 9000) + "</HVX_Show>") } }),
          "9,000 levels" },
        { archive ("long", { { "show.hvxcontents", textBlock ("<HVX_Show>" + juce::String::repeatedString (" ", 70000) + "</HVX_Show>") } }),
          "contents larger than any show's" },
        { archive ("instruction", { { "show.hvxcontents", textBlock ("<HVX_Show><?x?>text</HVX_Show>") } }), "endless to parse" },
        { archive ("other-root", { { "show.hvxcontents", textBlock ("<HVX_Map/>") } }), "no show" },
        { archive ("not-audio", { { "show.hvxcontents", contents() }, { "s.wav", textBlock ("text") } }), "member not audio" },
        // Sounds the upload would refuse: a frame too large for the reader, a rate the resampler
        // cannot take.
        { archive ("many-channels", { { "show.hvxcontents", contents() }, { "s.wav", padtest::rawWav (48000, 3000, 16, 4) } }), "3000 channels" },
        { archive ("fast", { { "show.hvxcontents", contents() }, { "s.wav", padtest::rawWav (2100000000, 1, 16, 100) } }), "2.1 GHz" },
        { scratch["words.hvxshow"], "not a zip" },
    };
    scratch["words.hvxshow"].replaceWithText ("not a zip at all");

    std::array<sim::ConsoleSimulator::Pad, 64> before;
    for (int i = 0; i < 64; ++i)
        before[(size_t) i] = consoleA.pad (i);

    for (const auto& [file, what] : cases)
    {
        messages.clear();
        consoleA.clearCommandLog();

        EXPECT_TRUE (loadShow (file)) << what;

        ASSERT_EQ (messages.size(), 1) << what;
        EXPECT_TRUE (messages[0].contains (file.getFileName())) << messages[0];
        EXPECT_TRUE (writeCommands (consoleA).empty()) << what;
        EXPECT_FALSE (outside.exists()) << what;
        EXPECT_FALSE (absolute.exists()) << what;
        EXPECT_TRUE (showFolders().isEmpty()) << what;
    }

    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (consoleA.pad (i) == before[(size_t) i]) << i;

    // The same archive without the bad member loads.
    messages.clear();
    EXPECT_TRUE (loadShow (archive ("good", withGood ({}))));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (consoleA.pad (0).name, "Loaded");
    EXPECT_EQ (consoleA.pad (0).soundSize, 4800u);
    EXPECT_EQ (consoleA.bankName (7), "Loaded");
}

namespace
{
juce::ValueTree padNode (const juce::String& name, int style, const juce::String& colour, const juce::String& key)
{
    juce::ValueTree pad (HVX_Pad);
    pad.setProperty (Pad_Name, name, nullptr);
    pad.setProperty (Pad_Play_Style, style, nullptr);
    pad.setProperty (Pad_Colour, colour, nullptr);
    pad.setProperty (Pad_CRC, key, nullptr);
    return pad;
}

juce::ValueTree mapEntry (const juce::String& key, const juce::String& member)
{
    juce::ValueTree entry { juce::Identifier (key) };
    entry.setProperty (HVX_FilePath, member, nullptr);
    return entry;
}

juce::MemoryBlock xmlOf (const juce::ValueTree& tree, const juce::File& scratchFile)
{
    EXPECT_TRUE (saveTreeAsXmlFile (scratchFile, tree).wasOk());
    juce::MemoryBlock bytes;
    scratchFile.loadFileAsData (bytes);
    return bytes;
}
} // namespace

// A show that lacks some of its sounds (one saved while a sound could not be read back, say)
// loads all the same; the pads without their sounds are told once at the end.
TEST_F (BadShows, DamagedShowsLoadWhatTheyHold)
{
    juce::ValueTree show (HVX_Show);
    juce::ValueTree map (HVX_Map);
    show.appendChild (map, nullptr);
    map.appendChild (mapEntry ("1_1", "s.wav"), nullptr);
    map.appendChild (mapEntry ("2_2", "gone.wav"), nullptr);   // not in the archive
    map.appendChild (mapEntry ("4_4", "../s.wav"), nullptr);   // no member of the show folder

    // Ten banks: the ninth lands on the console's first, the tenth on its second.
    for (int b = 0; b < 10; ++b)
    {
        juce::ValueTree bank (HVX_Bank);
        bank.setProperty (Bank_Name, "Bank " + juce::String (b), nullptr);

        if (b == 0)
            for (const auto& [name, key] : { std::pair<const char*, const char*> { "Kept", "1_1" }, { "Gone", "2_2" },
                                             { "Unmapped", "3_3" }, { "Outside", "4_4" }, { "", "" } })
                bank.appendChild (padNode (name, 0, "ff102030", key), nullptr);

        if (b == 8)
            bank.appendChild (padNode ("Ninth", 1, "ff405060", ""), nullptr);

        show.appendChild (bank, nullptr);
    }

    EXPECT_TRUE (loadShow (archive ("partial", { { "show.hvxcontents", xmlOf (show, scratch["c.xml"]) }, { "s.wav", sound() } })));

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
    EXPECT_EQ (messages[0], "The show was loaded, but its file does not hold the sounds of 3 pads: "
                            "bank 1 pad 2 (\"Gone\"), bank 1 pad 3 (\"Unmapped\"), bank 1 pad 4 (\"Outside\").");

    EXPECT_EQ (consoleA.pad (0).soundSize, 4800u);
    EXPECT_EQ (consoleA.pad (0).name, "Ninth");
    EXPECT_EQ (consoleA.pad (0).style, 1);
    EXPECT_EQ (consoleA.pad (0).red, 0x40);

    for (int p = 1; p < 4; ++p)
    {
        EXPECT_EQ (consoleA.pad (p).soundSize, 0u) << p;
        EXPECT_EQ (consoleA.pad (p).style, 0) << p;
        EXPECT_EQ (consoleA.pad (p).green, 0x20) << p;
    }

    EXPECT_EQ (consoleA.pad (1).name, "Gone");
    EXPECT_EQ (consoleA.bankName (0), "Bank 8");
    EXPECT_EQ (consoleA.bankName (1), "Bank 9");
    EXPECT_EQ (consoleA.bankName (2), "Bank 2");
    EXPECT_TRUE (showFolders().isEmpty());

    // Without a sound map: every pad gets its properties and no sound, even when the archive holds
    // a member of the expected name.
    juce::ValueTree noMap (HVX_Show);
    juce::ValueTree bank (HVX_Bank);
    bank.appendChild (padNode ("Mapless", 3, "ff010203", "1_1"), nullptr);
    noMap.appendChild (bank, nullptr);
    messages.clear();

    EXPECT_TRUE (loadShow (archive ("no-map", { { "show.hvxcontents", xmlOf (noMap, scratch["c.xml"]) }, { "s.wav", sound() } })));

    EXPECT_EQ (messages, juce::StringArray ({ "The show was loaded, but its file does not hold the sounds of 1 pad: bank 1 pad 1 (\"Mapless\")." }));
    EXPECT_EQ (consoleA.pad (0).name, "Mapless");
    EXPECT_EQ (consoleA.pad (0).style, 3);
    EXPECT_EQ (consoleA.pad (0).soundSize, 0u);
}

// Members that the show does not name are never written to the disk.
TEST_F (BadShows, OnlyTheMembersTheShowNamesAreUnpacked)
{
    std::vector<Member> members { { "show.hvxcontents", contents() }, { "s.wav", sound() }, { "HVX.hvxsettings", textBlock ("settings") } };
    for (int i = 0; i < 50; ++i)
        members.push_back ({ "extra" + juce::String (i) + ".wav", sound() });

    juce::FileInputStream zip (archive ("extras", members));
    ASSERT_TRUE (scratch["unpacked"].createDirectory());
    juce::ValueTree unpacked;

    EXPECT_TRUE (ShowArchive::unpack (zip, scratch["unpacked"], unpacked).wasOk());
    EXPECT_TRUE (unpacked.hasType (HVX_Show));

    juce::StringArray names;
    for (const auto& file : scratch["unpacked"].findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (file.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "HVX.hvxsettings", "s.wav", "show.hvxcontents" }));
}

// A show's claim about which sound a member holds is never what the sounds cache goes by.
TEST_F (BadShows, LoadedSoundsAreCachedUnderTheKeyTheConsoleGivesThem)
{
    const auto claimed = keyOf (pcmPattern (4800 * 2, 7));

    juce::ValueTree show (HVX_Show);
    juce::ValueTree map (HVX_Map);
    show.appendChild (map, nullptr);
    map.appendChild (mapEntry (claimed, "s.wav"), nullptr);
    juce::ValueTree bank (HVX_Bank);
    bank.appendChild (padNode ("Liar", 0, "ff000000", claimed), nullptr);
    show.appendChild (bank, nullptr);

    EXPECT_TRUE (loadShow (archive ("liar", { { "show.hvxcontents", xmlOf (show, scratch["c.xml"]) }, { "s.wav", sound() } })));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    const auto actual = keyOf (consoleA.padSound (0));
    ASSERT_NE (actual, claimed);
    EXPECT_EQ (testsupport::getCachedSound (claimed), juce::File());

    const auto cached = testsupport::getCachedSound (actual);
    ASSERT_TRUE (cached.existsAsFile());
    juce::MemoryBlock original;
    scratch["tone.wav"].loadFileAsData (original);
    EXPECT_EQ (padtest::readBytes (cached), padtest::Bytes ((const std::uint8_t*) original.begin(), (const std::uint8_t*) original.end()));
}

// A few compressed bytes must never fill the disk.
TEST_F (BadShows, ArchivesThatWouldFillTheDiskAreRefused)
{
    const Member good[] = { { "show.hvxcontents", contents() }, { "s.wav", sound() } };

    // Members recording 4 GB each, 4 TB in all, that the sound map names: refused before anything
    // but the contents is written.
    juce::ValueTree show (HVX_Show);
    juce::ValueTree map (HVX_Map);
    show.appendChild (map, nullptr);
    std::vector<Member> huge;

    for (int i = 0; i < 1000; ++i)
    {
        juce::ValueTree entry (juce::Identifier (juce::String (i) + "_1"));
        entry.setProperty (HVX_FilePath, "huge" + juce::String (i), nullptr);
        map.appendChild (entry, nullptr);
        huge.push_back ({ "huge" + juce::String (i), textBlock ("x") });
    }

    ASSERT_TRUE (saveTreeAsXmlFile (scratch["map.xml"], show).wasOk());
    juce::MemoryBlock mapBytes;
    scratch["map.xml"].loadFileAsData (mapBytes);
    huge.push_back ({ "show.hvxcontents", mapBytes });
    const auto tooBig = archive ("too-big", huge);
    recordSize (tooBig, "huge", 0xFFFFFFF0u);

    // More than any sound can hold on the console, so more than the show can rightly hold.
    EXPECT_TRUE (loadShow (tooBig));
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "\"too-big.hvxshow\" cannot be loaded: it is damaged. The console was not changed.");
    EXPECT_TRUE (writeCommands (consoleA).empty());
    EXPECT_TRUE (showFolders().isEmpty());

    // For a console of terabytes they would be sounds, but no disk holds them.
    {
        juce::FileInputStream zip (tooBig);
        ASSERT_TRUE (scratch["too-big"].createDirectory());
        juce::ValueTree unpacked;
        const auto result = ShowArchive::unpack (zip, scratch["too-big"], unpacked, (juce::int64) 1 << 42);
        EXPECT_EQ (result.getErrorMessage(), "there is not enough free disk space to unpack it");
        EXPECT_EQ (scratch["too-big"].getNumberOfChildFiles (juce::File::findFiles, "huge*"), 0);
    }

    // A member holding 4 MB whose record says 1000 bytes: unpacked no further than that.
    const auto lying = archive ("lying", { good[0], { "s.wav", juce::MemoryBlock (4 << 20, true) } });
    recordSize (lying, "s.wav", 1000);
    juce::FileInputStream zip (lying);
    ASSERT_TRUE (scratch["lying"].createDirectory());
    juce::ValueTree unpacked;
    const auto result = ShowArchive::unpack (zip, scratch["lying"], unpacked);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "it is damaged");
    EXPECT_LE (scratch["lying"].getChildFile ("s.wav").getSize(), 1001);
}

namespace
{
/** A WAV header (mono, 16-bit, 48 kHz) declaring dataBytes of sound, followed by inflated bytes of
    silence; a file that says what it holds when both are the same. */
juce::MemoryBlock silentWav (std::uint32_t dataBytes, size_t inflated)
{
    auto wav = padtest::rawWav (48000, 1, 16, 0);
    juce::MemoryOutputStream out (wav, true);
    out.setPosition (4);
    out.writeInt ((int) (36 + dataBytes));
    out.setPosition (40);
    out.writeInt ((int) dataBytes);
    out.setPosition (44);
    out.writeRepeatedByte (0, inflated);
    out.flush();
    return wav;
}

/** A WAV file of dataBytes of silence at 192 kHz, 32-bit, stereo. */
juce::MemoryBlock bed (std::uint32_t dataBytes)
{
    return padtest::rawWav (192000, 2, 32, dataBytes / 8);
}

/** The bytes of every file under folder. */
juce::int64 bytesUnder (const juce::File& folder)
{
    juce::int64 bytes = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        bytes += file.getSize();
    return bytes;
}
} // namespace

// What follows the sound a header declares is not needed to play it: a member that inflates to
// megabytes of zeros behind a sound of 4,800 bytes loads that sound, and no more of the member than
// the sound reaches the disk. A member whose header leaves its sound to run to the end, and whose
// record says 629 MB (600 MiB of sound on the console, deflated to some 612 KB), is refused before
// any of it is written.
TEST_F (BadShows, WhatFollowsASoundIsLeftPackedAndNeverDamage)
{
    const auto show = archive ("inflating", { { "show.hvxcontents", contents() }, { "s.wav", silentWav (4800, 4 << 20) } });
    ASSERT_LT (show.getSize(), 64 * 1024);

    EXPECT_TRUE (loadShow (show));

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (consoleA.pad (0).soundSize, 4800u);
    EXPECT_TRUE (showFolders().isEmpty());

    juce::FileInputStream zip (show);
    ASSERT_TRUE (scratch["inflating"].createDirectory());
    juce::ValueTree unpacked;
    EXPECT_TRUE (ShowArchive::unpack (zip, scratch["inflating"], unpacked).wasOk());
    EXPECT_EQ (scratch["inflating"].getChildFile ("s.wav").getSize(), 44 + 4800);

    const auto bomb = archive ("bomb", { { "show.hvxcontents", contents() }, { "s.wav", silentWav (0, 4800) } });
    recordSize (bomb, "s.wav", 629145644u);
    messages.clear();
    consoleA.clearCommandLog();

    EXPECT_TRUE (loadShow (bomb));

    EXPECT_EQ (messages.joinIntoString ("\n"), "\"bomb.hvxshow\" cannot be loaded: it is damaged. The console was not changed.");
    EXPECT_TRUE (writeCommands (consoleA).empty());
    EXPECT_TRUE (showFolders().isEmpty());
}

// What the sound members may put in the show folder, for a console of 2 MiB: each no further than
// the end of the sound its own header declares; each sound no more than the console holds, all of
// them no more than twice that, on the console, however large their files (a 192 kHz 32-bit stereo
// bed takes eight times more room as a file). A member that would go further refuses the show before
// more of it than its header has been written.
TEST_F (BadShows, SoundsAreUnpackedNoFurtherThanTheyCanRightlyHold)
{
    constexpr juce::int64 memory = 2 << 20;
    constexpr std::uint32_t mebibyte = 1 << 20;

    // The contents of a show whose sound map names the members given, each holding the bytes given.
    const auto showOf = [this] (const juce::String& name, const std::vector<Member>& sounds)
    {
        juce::ValueTree show (HVX_Show);
        juce::ValueTree map (HVX_Map);
        show.appendChild (map, nullptr);
        std::vector<Member> members;

        for (size_t i = 0; i < sounds.size(); ++i)
        {
            juce::ValueTree entry { juce::Identifier (juce::String (i + 1) + "_1") };
            entry.setProperty (HVX_FilePath, sounds[i].first, nullptr);
            map.appendChild (entry, nullptr);
            members.push_back (sounds[i]);
        }

        members.push_back ({ "show.hvxcontents", xmlOf (show, scratch[name + ".xml"]) });
        return archive (name, members);
    };

    struct Case
    {
        const char* what;
        juce::File show;
        bool refused;
        juce::int64 mostUnpacked;   // of sounds
    };

    const auto inflating = showOf ("lying-record", { { "s.wav", silentWav (4800, 4 << 20) } });
    recordSize (inflating, "s.wav", 4844);

    const Case cases[] {
        { "beyond its header", showOf ("beyond-header", { { "s.wav", silentWav (4800, 1 << 20) } }), false, 44 + 4800 },
        { "beyond its header and its record", inflating, true, 4845 },
        { "beyond the console", showOf ("beyond-console", { { "s.wav", silentWav (3 * mebibyte + mebibyte / 2, 3 * mebibyte + mebibyte / 2) } }), true, 0 },
        { "together beyond twice the console", showOf ("together", { { "a.wav", silentWav (3 * mebibyte / 2, 3 * mebibyte / 2) },
                                                                     { "b.wav", silentWav (3 * mebibyte / 2, 3 * mebibyte / 2) },
                                                                     { "c.wav", silentWav (3 * mebibyte / 2, 3 * mebibyte / 2) } }), true, 0 },
        { "two that fit", showOf ("fitting", { { "a.wav", silentWav (3 * mebibyte / 2, 3 * mebibyte / 2) },
                                               { "b.wav", silentWav (3 * mebibyte / 2, 3 * mebibyte / 2) } }), false, 3 * mebibyte + 88 },
        { "a bed larger than the console", showOf ("bed", { { "s.wav", bed (3 * mebibyte + mebibyte / 2) } }), false, 3 * mebibyte + mebibyte / 2 + 44 },
        { "beds together larger than twice the console", showOf ("beds", { { "a.wav", bed (3 * mebibyte / 2) }, { "b.wav", bed (3 * mebibyte / 2) },
                                                                           { "c.wav", bed (3 * mebibyte / 2) } }), false, 9 * mebibyte / 2 + 3 * 44 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::FileInputStream zip (c.show);
        const auto folder = scratch[c.show.getFileNameWithoutExtension() + "-unpacked"];
        ASSERT_TRUE (folder.createDirectory());
        juce::ValueTree unpacked;

        const auto result = ShowArchive::unpack (zip, folder, unpacked, memory);

        EXPECT_EQ (result.getErrorMessage(), c.refused ? "it is damaged" : "");
        EXPECT_LE (bytesUnder (folder) - folder.getChildFile ("show.hvxcontents").getSize(), c.mostUnpacked);
    }
}

// A show that is no plain file is refused at once as one that cannot be read: a FIFO, directly or
// through a link, is never waited on, and a folder never read.
TEST_F (ShowTransfer, AShowThatIsNoPlainFileIsRefusedAsUnreadable)
{
    const testsupport::WatchedFifo fifo (scratch["pipe.hvxshow"].getFullPathName().toStdString());
    ASSERT_TRUE (fifo.wasMade());
    ASSERT_TRUE (scratch["pipe.hvxshow"].createSymbolicLink (scratch["link.hvxshow"], true));
    ASSERT_TRUE (scratch["folder.hvxshow"].createDirectory());

    for (const auto* name : { "pipe.hvxshow", "link.hvxshow", "folder.hvxshow" })
    {
        SCOPED_TRACE (name);
        messages.clear();
        consoleA.clearCommandLog();

        EXPECT_TRUE (loadShow (scratch[name]));

        EXPECT_EQ (messages.joinIntoString ("\n"), "\"" + juce::String (name) + "\" cannot be loaded: it cannot be read. The console was not changed.");
        EXPECT_TRUE (writeCommands (consoleA).empty());
        EXPECT_TRUE (showFolders().isEmpty());
    }

    EXPECT_FALSE (fifo.released());
}

TEST_F (ShowTransfer, CancelledSaveWritesNothing)
{
    setSound (consoleA, 0, "Long", 1, pcmPattern (20 * 2048, 1));
    setSound (consoleA, 1, "Next", 1, pcmPattern (2048, 2));
    consoleA.stallStreamAfter (1);
    saveTarget = scratch["kept.hvxshow"];
    saveTarget.replaceWithText ("older show");

    // The settings block and one block of the first read-back have come.
    testsupport::WhenThen cancel ([this] { return consoleA.bulkBlocksSent() >= 2; }, testsupport::pressEscapeOnProgressWindow);
    saveShow();

    EXPECT_TRUE (cancel.fired);
    EXPECT_EQ (saveTarget.loadFileAsString(), "older show");
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_TRUE (showFolders().isEmpty());
    EXPECT_EQ (testsupport::getCachedSound (keyOf (consoleA.padSound (0))), juce::File());
    EXPECT_EQ (framesOf (consoleA, 9), 1);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (ShowTransfer, ASoundThatCannotBeReadBackIsLeftOutAndTold)
{
    setSound (consoleA, 0, "Lost", 1, pcmPattern (4096, 1));
    setSound (consoleA, 1, "Kept", 1, pcmPattern (4096, 2));
    consoleA.stallStreamAfter (0);   // the first read-back gets nothing and times out

    save (scratch["partial.hvxshow"]);

    EXPECT_EQ (errors, juce::StringArray ({ "Error downloading sound" }));
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("1 pad"));
    EXPECT_EQ (memberNames (scratch["partial.hvxshow"]), juce::StringArray ({ "HVX.hvxsettings", "Kept.wav", "show.hvxcontents" }));
    EXPECT_EQ (contentsOf (scratch["partial.hvxshow"], scratch["unpacked"]).getChildWithName (HVX_Map).getNumChildren(), 1);
    EXPECT_EQ (testsupport::getCachedSound (keyOf (consoleA.padSound (0))), juce::File());
    EXPECT_TRUE (testsupport::getCachedSound (keyOf (consoleA.padSound (1))).existsAsFile());

    // Such a show loads: the lost pad gets its name but no sound, and the user is told which.
    plug (consoleB);
    messages.clear();
    EXPECT_TRUE (loadShow (scratch["partial.hvxshow"]));
    EXPECT_EQ (messages, juce::StringArray ({ "The show was loaded, but its file does not hold the sounds of 1 pad: bank 1 pad 1 (\"Lost\")." }));
    EXPECT_EQ (consoleB.pad (0).name, "Lost");
    EXPECT_EQ (consoleB.pad (0).soundSize, 0u);
    EXPECT_EQ (consoleB.padSound (1), consoleA.padSound (1));
}

TEST_F (ShowTransfer, CancelledLoadStopsAndCleansUp)
{
    for (int pad : { 0, 1, 8 })
        setSound (consoleA, pad, "S" + juce::String (pad), 1, pcmPattern (6000, pad));
    consoleA.setBankName (0, "First");
    consoleA.setSettingsBlock (pcmPattern (1024, 5));
    save (scratch["show.hvxshow"]);

    plug (consoleB);
    const auto bankNameBefore = consoleB.bankName (0);
    const auto start = consoleB.bulkBlocksReceived();
    consoleB.dropUploadAcknowledgement (1);   // the first sound then waits for its acknowledgement

    // The settings block and two blocks of the first sound have come.
    testsupport::WhenThen cancel ([&] { return consoleB.bulkBlocksReceived() >= start + 3; }, testsupport::pressEscapeOnProgressWindow);
    EXPECT_TRUE (loadShow (scratch["show.hvxshow"]));

    EXPECT_TRUE (cancel.fired);
    EXPECT_TRUE (showFolders().isEmpty());
    EXPECT_EQ (consoleB.settingsBlock(), consoleA.settingsBlock());
    for (int pad : { 0, 1, 8 })
        EXPECT_EQ (consoleB.pad (pad).soundSize, 0u) << pad;
    EXPECT_EQ (consoleB.bankName (0), bankNameBefore);
    EXPECT_EQ (framesOf (consoleB, 3), 1);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (BadShows, ValuesAreBoundedBeforeTheyReachTheConsole)
{
    juce::ValueTree show (HVX_Show);
    show.appendChild (juce::ValueTree (HVX_Map), nullptr);
    const juce::String umlauts = juce::String::fromUTF8 ("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4x\xc3\xa4\xc3\xa4");   // 19 bytes

    for (int b = 0; b < 8; ++b)
    {
        juce::ValueTree bank (HVX_Bank);
        bank.setProperty (Bank_Name, b == 0 ? umlauts : juce::String(), nullptr);

        for (const auto* style : { "7", "-1", "3", "" })
        {
            juce::ValueTree pad (HVX_Pad);
            pad.setProperty (Pad_Name, umlauts, nullptr);
            pad.setProperty (Pad_Play_Style, style, nullptr);
            pad.setProperty (Pad_Colour, "ff123456", nullptr);
            bank.appendChild (pad, nullptr);
        }

        show.appendChild (bank, nullptr);
    }

    ASSERT_TRUE (saveTreeAsXmlFile (scratch["contents.xml"], show).wasOk());
    juce::MemoryBlock bytes;
    scratch["contents.xml"].loadFileAsData (bytes);

    EXPECT_TRUE (loadShow (archive ("bounded", { { "show.hvxcontents", bytes } })));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // Styles 7 and -1 are not sent (the cleared pad keeps Latch); "" reads as 0. Names are cut
    // to 16 bytes before the character that would cross the limit.
    const std::uint8_t styles[] = { 2, 2, 3, 0 };
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ (consoleA.pad (p).style, styles[p]) << p;

    const std::string cut ("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4x");   // 15 bytes
    EXPECT_EQ (consoleA.pad (0).name, cut);
    EXPECT_EQ (consoleA.bankName (0), cut);
    EXPECT_EQ (consoleA.pad (0).red, 0x12);
}

TEST_F (ShowTransfer, ASaveReadsBackOnlyOnceARereadThatAPollQueuedIsDone)
{
    // A change made on the console just before the save: a poll queued before the save runs
    // while the save waits (the queue was held up), finds the change and queues a re-read of its
    // own, behind everything the save waits for. The read-backs start only once that re-read is
    // done: its exchanges would take the blocks of their streams.
    fillConsoleA();
    consoleA.setContentChanged (true);
    consoleA.clearCommandLog();

    juce::WaitableEvent queueHeld;
    comms().addJob ([&] { queueHeld.wait (10000); });
    comms().pollDevice();
    testsupport::WhenThen release ([]
    {
        auto* window = ProgressComponent::getSharedWindow();
        return window != nullptr && window->isCurrentlyModal (false);
    }, [&] { queueHeld.signal(); });

    save (scratch["changed.hvxshow"]);

    ASSERT_TRUE (release.fired);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (memberNames (scratch["changed.hvxshow"]).size(), 7);

    // No read of the re-read (colours, styles, names, bank names) after the first read-back began.
    const auto log = consoleA.commandLog();
    const auto firstReadBack = std::find_if (log.begin(), log.end(), [] (const auto& e) { return ! e.isDataBlock && e.command() == 9; });
    ASSERT_NE (firstReadBack, log.end());
    EXPECT_TRUE (std::none_of (firstReadBack, log.end(), [] (const auto& e)
    {
        return ! e.isDataBlock && (e.command() == 0 || e.command() == 1 || e.command() == 2 || e.command() == 17);
    }));
}

TEST_F (ShowTransfer, AShowIsRefusedAtOnceWithoutItsConsole)
{
    setSound (consoleA, 0, "Kick", 1, pcmPattern (4000, 1));
    save (scratch["s.hvxshow"]);
    ASSERT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // Chosen while the console went away and came back: not loaded onto what came back.
    auto dialogs = ShowDialogs::get();
    dialogs.chooseShowToOpen = [this] (const juce::File&)
    {
        plug (consoleA);
        return scratch["s.hvxshow"];
    };
    ShowDialogs::set (dialogs);
    EXPECT_FALSE (loadShowDialog());

    // Loaded (or dropped on the soundboard) with no console at all.
    consoleA.unplug();
    ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));
    comms().getShowData().setPadName (0, "Kept");
    EXPECT_TRUE (loadShow (scratch["s.hvxshow"]));

    EXPECT_EQ (messages, juce::StringArray ({ "The console was disconnected: \"s.hvxshow\" was not loaded.",
                                              "No console is connected: \"s.hvxshow\" was not loaded." }));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (comms().getShowData().getPad (0).name, "Kept");
    EXPECT_TRUE (writeCommands (consoleA).empty());
}

TEST_F (ShowTransfer, ALoadStopsAtTheFirstSignOfTheConsoleGone)
{
    for (int pad : { 0, 1, 8, 9, 20 })
        setSound (consoleA, pad, "S" + juce::String (pad), 1, pcmPattern (6000, pad));
    save (scratch["show.hvxshow"]);
    ASSERT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // Pulled out during the first sound, and plugged in again at once.
    plug (consoleB);
    consoleB.unplugAtUploadBlock (1);
    testsupport::WhenThen replug ([this] { return ! consoleB.isPlugged(); }, [this]
    {
        consoleB.clearCommandLog();
        consoleB.plug();
    });

    EXPECT_TRUE (loadShow (scratch["show.hvxshow"]));

    // The load may stop before the message loop has come round to the plug on a busy machine.
    ASSERT_TRUE (pumpUntil ([&] { return replug.fired; }));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (errors, juce::StringArray ({ "The console is not connected: the transfer was stopped." }));
    EXPECT_TRUE (showFolders().isEmpty());

    // Nothing more of the show reaches the console that came back.
    ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));
    ASSERT_TRUE (comms().waitUntilIdle());
    EXPECT_TRUE (writeCommands (consoleB).empty());
    EXPECT_EQ (consoleB.bulkBlocksReceived(), 0);
}

//==============================================================================
// A console that stays plugged in but stops answering: every case waits out a bound once, the
// 5 s of waitForPendingJobs or the console's reply time.
namespace
{
class SilentConsoleShows : public ShowTransfer
{
protected:
    /** Lets the console answer again and waits for what is still queued: nothing of the
        abandoned operation may reach it then. */
    void answerAgain()
    {
        EXPECT_EQ (consoleA.handleCommand ("unmute"), std::optional<juce::String> ("ok"));
        ASSERT_TRUE (comms().waitUntilIdle());
        EXPECT_TRUE (consoleA.commandLog().empty());
    }
};
} // namespace

TEST_F (SilentConsoleShows, SaveStopsWithOneMessageAndLeavesTheTargetAlone)
{
    setSound (consoleA, 0, "Kick", 1, pcmPattern (4000, 1));
    saveTarget = scratch["kept.hvxshow"];
    saveTarget.replaceWithText ("older show");

    ASSERT_TRUE (consoleA.applyFaultSpec ("mute"));
    saveShow();

    EXPECT_EQ (messages, juce::StringArray ({ "The console is not answering: the show was not saved, and \"kept.hvxshow\" was left as it was." }));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (saveTarget.loadFileAsString(), "older show");
    EXPECT_TRUE (showFolders().isEmpty());
    answerAgain();
}

TEST_F (SilentConsoleShows, LoadStopsBeforeTheConsoleIsChanged)
{
    fillConsoleA();
    save (scratch["a.hvxshow"]);
    ASSERT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    consoleA.clearCommandLog();

    ASSERT_TRUE (consoleA.applyFaultSpec ("mute"));
    EXPECT_TRUE (loadShow (scratch["a.hvxshow"]));

    EXPECT_EQ (messages, juce::StringArray ({ "The console is not answering: \"a.hvxshow\" was not loaded, and the console was not changed." }));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_TRUE (showFolders().isEmpty());
    answerAgain();
}

TEST_F (SilentConsoleShows, ALoadCutOffMidwayStopsWithOneMessage)
{
    for (int pad : { 0, 1, 8, 9, 20 })
        setSound (consoleA, pad, "S" + juce::String (pad), 1, pcmPattern (6000, pad));
    save (scratch["show.hvxshow"]);
    ASSERT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    consoleA.clearCommandLog();

    // The console stops answering during the first sound, while its upload waits for a lost
    // acknowledgement.
    consoleA.dropUploadAcknowledgement (1);
    testsupport::WhenThen mute ([this] { return consoleA.bulkBlocksReceived() >= 2; }, [this]
    {
        consoleA.setMuted (true);
        consoleA.clearCommandLog();
    });
    EXPECT_TRUE (loadShow (scratch["show.hvxshow"]));
    ASSERT_TRUE (mute.fired);

    EXPECT_EQ (errors, juce::StringArray ({ "The console is not answering: the transfer was stopped." }));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_TRUE (showFolders().isEmpty());
    answerAgain();
}

TEST_F (SilentConsoleShows, ASaveThatLosesItsConsoleKeepsTheOlderShow)
{
    // The console is pulled out, or stops answering, while the first of two sounds is read back.
    for (const bool unplugged : { true, false })
    {
        SCOPED_TRACE (unplugged ? "unplugged" : "muted");
        plug (consoleA);
        consoleA.setMuted (false);
        deleteSoundsCache();
        messages.clear();
        errors.clear();

        setSound (consoleA, 0, "Long", 1, pcmPattern (20 * 2048, 1));
        setSound (consoleA, 1, "Next", 1, pcmPattern (2048, 2));
        consoleA.stallStreamAfter (2);
        saveTarget = scratch["kept.hvxshow"];
        saveTarget.replaceWithText ("older show");

        testsupport::WhenThen lose ([this] { return consoleA.bulkBlocksSent() >= 3; }, [this, unplugged]
        {
            if (unplugged)
                consoleA.unplug();
            else
                consoleA.setMuted (true);
        });
        saveShow();

        EXPECT_TRUE (lose.fired);
        // One box: the read-back's own alert would only say less about the same failure.
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
        EXPECT_EQ (saveTarget.loadFileAsString(), "older show");
        EXPECT_EQ (messages, juce::StringArray ({ juce::String (unplugged ? "The console was disconnected" : "The console is not answering")
                                                  + ": the show was not saved, and \"kept.hvxshow\" was left as it was." }));
        EXPECT_TRUE (showFolders().isEmpty());
    }

    consoleA.setMuted (false);
}

//==============================================================================
// A console that answers every command, only late: 15 ms after the frame, as a HID device polled
// every 10 ms does. The queue of a save or load takes far longer than one reply wait.
TEST_F (ShowTransfer, ASlowConsoleSavesAndLoadsWithoutComplaint)
{
    fillConsoleA();
    consoleA.setReplyDelay (15);
    save (scratch["slow.hvxshow"]);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (memberNames (scratch["slow.hvxshow"]).size(), 7);

    plug (consoleB);
    consoleB.setReplyDelay (15);
    EXPECT_TRUE (loadShow (scratch["slow.hvxshow"]));

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (consoleB.pad (i).name, consoleA.pad (i).name) << i;
        EXPECT_EQ (consoleB.padSound (i), consoleA.padSound (i)) << i;
    }

    for (int bank = 0; bank < 8; ++bank)
        EXPECT_EQ (consoleB.bankName (bank), consoleA.bankName (bank));

    EXPECT_EQ (consoleB.settingsBlock(), consoleA.settingsBlock());
}


// A console that answers every frame, but with a report of the reply's kind before each reply: the
// save's re-read slips run after run and is given up while the user chooses the file (the console
// behaves again by the time the file is chosen), and the user is told so.
TEST_F (ShowTransfer, ASaveWhoseReadWasGivenUpWhileChoosingIsToldSo)
{
    setSound (consoleA, 0, "Kick", 1, pcmPattern (4000, 1));
    saveTarget = scratch["kept.hvxshow"];
    saveTarget.replaceWithText ("older show");

    auto dialogs = ShowDialogs::get();
    dialogs.chooseShowToSave = [this] (const juce::File&)
    {
        EXPECT_TRUE (comms().waitUntilIdle());
        consoleA.setStrayBeforeEveryReply (false);
        return saveTarget;
    };
    ShowDialogs::set (dialogs);

    consoleA.setStrayBeforeEveryReply (true);
    saveShow();

    EXPECT_EQ (messages, juce::StringArray ({ "The console answered, but its replies kept going astray: the show was not saved, and \"kept.hvxshow\" was left as it was." }));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (saveTarget.loadFileAsString(), "older show");
    EXPECT_TRUE (showFolders().isEmpty());
}
