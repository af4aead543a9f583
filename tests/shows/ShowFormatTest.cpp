// The show contents tree and its XML text, makeUniqueFile and the checks made on a show archive
// before anything is sent to the console.

#include "ShowFixtures.h"

#include "device/ConsoleSettingsFile.h"
#include "device/ShowData.h"
#include "files/LeftoverRecord.h"
#include "files/MakeUniqueFile.h"
#include "files/ReplacementFile.h"
#include "files/SafeXmlText.h"
#include "files/ShowArchive.h"
#include "files/ShowContents.h"
#include "files/ShowFolder.h"
#include "files/ShowIdentifiers.h"
#include "files/ShowSoundLimits.h"
#include "files/SoundsCache.h"
#include "device/StrictUtf8.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ShowIdentifiers;
using namespace showtest;

namespace
{
class ShowFormat : public ::testing::Test
{
protected:
    void SetUp() override { deleteSoundsCache(); }

    padtest::ScratchFolder scratch;
};

juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}
} // namespace

TEST_F (ShowFormat, ContentsXmlIsTheFrameworksLayoutWithCrlfLines)
{
    ShowData model;
    model.setBankName (1, "Q&A <\"live\">");

    for (int p = 0; p < 8; ++p)
        model.setPadName (8 + p, "p" + juce::String (p));

    model.setPadName (9, "Say \"hi\" & <bye>");
    model.setPadPlayStyle (9, 0);
    model.setPadColour (9, 0xff000000);
    model.setPadJingleSize (9, 4096);
    model.setPadCrc (9, "12300000_40960000");
    model.setPadColour (10, 0x00000005);

    juce::ValueTree show (HVX_Show);
    juce::ValueTree map (HVX_Map);
    show.appendChild (map, nullptr);
    juce::ValueTree entry ("12300000_40960000");
    entry.setProperty (HVX_FilePath, "Say _hi_ & _bye_.wav", nullptr);
    map.appendChild (entry, nullptr);
    show.appendChild (createBankTree (model, 1), nullptr);

    const auto file = scratch["show.hvxcontents"];
    ASSERT_TRUE (saveTreeAsXmlFile (file, show).wasOk());

    juce::String expected;
    expected << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                "\r\n"
                "<HVX_Show>\r\n"
                "  <HVX_Map>\r\n"
                "    <12300000_40960000 HVX_FilePath=\"Say _hi_ &amp; _bye_.wav\"/>\r\n"
                "  </HVX_Map>\r\n"
                "  <HVX_Bank Bank_Name=\"Q&amp;A &lt;&quot;live&quot;&gt;\">\r\n"
                "    <HVX_Pad Pad_Name=\"p0\" Pad_Play_Style=\"2\" Pad_Colour=\"ffd3d3d3\" Pad_Jingle_Size=\"0\"\r\n"
                "             Pad_CRC=\"\"/>\r\n"
                "    <HVX_Pad Pad_Name=\"Say &quot;hi&quot; &amp; &lt;bye&gt;\" Pad_Play_Style=\"0\"\r\n"
                "             Pad_Colour=\"ff000000\" Pad_Jingle_Size=\"4096\" Pad_CRC=\"12300000_40960000\"/>\r\n"
                "    <HVX_Pad Pad_Name=\"p2\" Pad_Play_Style=\"2\" Pad_Colour=\"5\" Pad_Jingle_Size=\"0\"\r\n"
                "             Pad_CRC=\"\"/>\r\n";

    for (int p = 3; p < 8; ++p)
        expected << "    <HVX_Pad Pad_Name=\"p" << p << "\" Pad_Play_Style=\"2\" Pad_Colour=\"ffd3d3d3\" Pad_Jingle_Size=\"0\"\r\n"
                    "             Pad_CRC=\"\"/>\r\n";

    expected << "  </HVX_Bank>\r\n"
                "</HVX_Show>\r\n";
    EXPECT_EQ (fileText (file), expected);

    // Read back: every value is text, names and escapes survive, the sound key is an element name.
    const auto back = loadTreeFromXmlFile (file);
    ASSERT_TRUE (back.isEquivalentTo (show)) << back.toXmlString();
    EXPECT_EQ (back.getChild (0).getChild (0).getType().toString(), "12300000_40960000");
    EXPECT_EQ (back.getChild (1).getChild (1)[Pad_Jingle_Size].toString(), "4096");
}

TEST_F (ShowFormat, ColourTexts)
{
    const std::pair<juce::uint32, const char*> written[] = { { 0xffd3d3d3, "ffd3d3d3" }, { 0xff000000, "ff000000" }, { 5, "5" }, { 0, "0" } };

    for (const auto& [colour, text] : written)
        EXPECT_EQ (padColourText (colour), text);

    const std::pair<const char*, juce::uint32> read[] = { { "ff", 0xff }, { "#ffd3d3d3", 0xffd3d3d3 }, { "x1-2", 0x12 },
                                                          { "123456789", 0x23456789 }, { "", 0 } };

    for (const auto& [text, colour] : read)
        EXPECT_EQ (padColourFromText (text), colour) << text;
}

TEST_F (ShowFormat, WhatDoesNotReadAsATree)
{
    scratch["empty"].create();
    scratch["text"].replaceWithText ("just some words");
    scratch["cut"].replaceWithText ("<HVX_Show><HVX_Map>");

    // Text that would overflow the parser's stack: a self-naming entity, and deep nesting.
    scratch["entity"].replaceWithText ("<?xml version=\"1.0\"?><!DOCTYPE HVX_Show [<!ENTITY a \"&a;\">]><HVX_Show>&a;</HVX_Show>");
    scratch["deep"].replaceWithText ("<HVX_Show>" + juce::String::repeatedString ("<a>", 200000) + "</HVX_Show>");

    // More than a megabyte, however plain.
    scratch["large"].replaceWithText ("<HVX_Show>" + juce::String::repeatedString ("<HVX_Bank/>", 100000) + "</HVX_Show>");

    // A name in another encoding: never made into a text.
    const char latin1[] = "<HVX_Show><HVX_Bank Bank_Name=\"caf\xE9\"/></HVX_Show>";
    scratch["latin1"].replaceWithData (latin1, sizeof (latin1) - 1);

    for (const auto* name : { "empty", "text", "cut", "missing", "entity", "deep", "large", "latin1" })
        EXPECT_FALSE (loadTreeFromXmlFile (scratch[name]).isValid()) << name;
}

TEST_F (ShowFormat, StrictUtf8IsWellFormedShortestAndWithoutZeros)
{
    const std::pair<std::string, bool> cases[] = {
        { "", true },
        { "plain ASCII", true },
        { "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 \xF4\x8F\xBF\xBF", true },  // up to U+10FFFF
        { "\xAF", false },                      // a continuation byte on its own
        { "a\xAF", false },
        { "caf\xE9", false },                   // Latin-1
        { "\xE2\x82", false },                  // cut short
        { "\xE2\x82z", false },
        { "\xC0\xAF", false },                  // overlong "/"
        { "\xE0\x80\xAF", false },
        { "\xED\xA0\x80", false },              // a surrogate half
        { "\xF4\x90\x80\x80", false },          // beyond U+10FFFF
        { "\xF8\x88\x80\x80\x80", false },      // five bytes
        { "\xFF", false },
        { std::string ("a\0b", 3), false },
    };

    for (const auto& [bytes, strict] : cases)
        EXPECT_EQ (isStrictUtf8 (bytes.data(), bytes.size()), strict) << juce::String::toHexString (bytes.data(), (int) bytes.size());
}

TEST_F (ShowFormat, OnlySafeXmlTextReachesTheParser)
{
    const auto laughs = juce::String ("<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><l>&b;</l>");
    const auto five = juce::String ("<a><b><c><d><e/></d></c></b></a>");

    const std::pair<juce::String, bool> cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\r\n  <b x=\"1\" y='2'/>\r\n</a>\r\n", true },
        { "<a><b><c><d/></c></b></a>", true },                              // four levels
        { five, false },                                                     // five
        { "<a><b><c><d></d></c></b></a><a><b/></a>", true },                // depth counts down again
        { "<a x=\"/>\" y='>'><b/></a>", true },                              // quotes hide tag ends
        { "<a x=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x41;\">&amp;&#233;</a>", true },
        { "<!-- a comment --><?pi x?><a><!-- another -->text</a>", true },
        { "<a><?pi x?>text</a>", false },                                    // the parser never ends on it
        { "<!DOCTYPE a [<!ENTITY a \"&a;\">]><a>&a;</a>", false },
        { laughs, false },
        { "<a><!ENTITY x \"y\"></a>", false },
        { "<a><![CDATA[<b>]]></a>", false },
        { "<a>&foo;</a>", false },                                           // only the predefined entities
        { "<a>&AMP;</a>", false },
        { "<a>&<b><c><d><e/></d></c></b>;</a>", false },                      // an entity name read as elements
        { "<a x=\"&#x\"><b/></a>", false },                                  // a reference that eats the quote
        { "<a x=\"&#;\"/>", false },
        { "<a =\"<b><c><d><e/></d></c></b>\"></a>", false },                 // a tag the parser gives up on
        { "<a x=1/>", false },
        { "<a <!-- x --> />", false },
        { "<a><b><!-- > </b></a> --><c><d><e/></d></c></b></a>", false },    // closes inside a comment
        { "</a><a><b><c><d><e/></d></c></b></a>", false },                    // a close before any open
        { "<a><!-- unterminated </a>", false },
        { "<?xml version=\"1.0\"", false },
    };

    for (const auto& [text, safe] : cases)
        EXPECT_EQ (isSafeXmlText (text, 1000, 4), safe) << text;

    EXPECT_TRUE (isSafeXmlText (five, (int) five.getNumBytesAsUTF8(), 5));
    EXPECT_FALSE (isSafeXmlText (five, (int) five.getNumBytesAsUTF8() - 1, 5));
}

TEST_F (ShowFormat, ReplacingAFileKeepsItsPermissions)
{
    // A show and a contents file kept private stay private when written again; a new file gets
    // the usual permissions.
    const auto show = scratch["private.hvxshow"], contents = scratch["private.xml"];
    ASSERT_TRUE (scratch["folder"].createDirectory());
    scratch["folder/a.wav"].replaceWithText ("x");

    for (const auto& file : { show, contents })
    {
        file.replaceWithText ("older");
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    }

    ASSERT_TRUE (ShowArchive::write (scratch["folder"], show));
    ASSERT_TRUE (saveTreeAsXmlFile (contents, juce::ValueTree (HVX_Show)).wasOk());
    ASSERT_TRUE (saveTreeAsXmlFile (scratch["new.xml"], juce::ValueTree (HVX_Show)).wasOk());

    const auto mode = [] (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 0777;
    };

    EXPECT_EQ (mode (show), 0600u);
    EXPECT_EQ (mode (contents), 0600u);
    EXPECT_EQ (juce::ZipFile (show).getNumEntries(), 1);
    const auto umask = ::umask (0);
    ::umask (umask);
    EXPECT_EQ (mode (scratch["new.xml"]), 0666u & ~umask);
}

// A show, a contents file, a console settings file or a sound saved over a symbolic link goes into
// the file the link leads to (through a chain of links, relative ones too), and the link stays.
TEST_F (ShowFormat, SavingOverALinkReplacesTheFileItLeadsTo)
{
    ASSERT_TRUE (scratch["folder"].createDirectory());
    scratch["folder/a.wav"].replaceWithText ("x");
    ASSERT_TRUE (scratch["real"].createDirectory());
    ASSERT_TRUE (scratch["links"].createDirectory());

    const std::uint8_t block[ConsoleSettingsFile::uploadBlockSize] {};
    const std::pair<const char*, std::function<bool (const juce::File&)>> saves[] = {
        { "show.hvxshow", [&] (const juce::File& f) { return ShowArchive::write (scratch["folder"], f); } },
        { "contents.xml", [] (const juce::File& f) { return saveTreeAsXmlFile (f, juce::ValueTree (HVX_Show)).wasOk(); } },
        { "console.hvxset", [&] (const juce::File& f) { return ConsoleSettingsFile::write (f, block, sizeof (block)); } },
        { "sound.wav", [] (const juce::File& f)
          {
              ReplacementFile sound (f);
              return sound.getFile().replaceWithText ("new sound") && sound.replaceTarget();
          } },
    };

    for (const auto& [name, save] : saves)
    {
        SCOPED_TRACE (name);
        const auto real = scratch["real"].getChildFile (name);
        const auto link = scratch["links"].getChildFile (name);
        const auto middle = scratch.get().getChildFile (juce::String (name) + ".link");
        ASSERT_TRUE (real.replaceWithText ("old"));
        ASSERT_EQ (::symlink (("real/" + juce::String (name)).toRawUTF8(), middle.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink (middle.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        ASSERT_TRUE (save (link));

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_TRUE (middle.isSymbolicLink());
        EXPECT_NE (real.loadFileAsString(), "old");
        EXPECT_EQ (real.getSize(), link.getSize());
    }

    EXPECT_EQ (scratch["real"].getNumberOfChildFiles (juce::File::findFiles, "*"), (int) std::size (saves));
    EXPECT_EQ (scratch["links"].getNumberOfChildFiles (juce::File::findFiles, "*"), (int) std::size (saves));
}

TEST_F (ShowFormat, AFailedWriteIsToldAndLeavesWhatWasThere)
{
    // A target inside a plain file, and a target that is a folder with something in it.
    scratch["plain"].replaceWithText ("old");
    ASSERT_TRUE (scratch["folder"].createDirectory());
    scratch["folder/inside"].replaceWithText ("old");

    for (const auto& target : { scratch["plain/show.hvxcontents"], scratch["folder"] })
    {
        const auto result = saveTreeAsXmlFile (target, juce::ValueTree (HVX_Show));
        EXPECT_EQ (result.getErrorMessage(), "Save failed to " + target.getFullPathName());
    }

    EXPECT_EQ (scratch["plain"].loadFileAsString(), "old");
    EXPECT_EQ (scratch["folder/inside"].loadFileAsString(), "old");
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

// A run that dies in the middle of a show save leaves its show folder and the archive it was
// writing; the next run's start-up sweep removes them, but nothing that a running instance holds
// and nothing that is not one of the program's temporaries.
TEST_F (ShowFormat, TheStartUpSweepRemovesOnlyLeftoversNobodyHolds)
{
    const auto target = scratch["show.hvxshow"];
    scratch["keep.txt"].replaceWithText ("not a temporary");

    // A target in a folder reached through a link: its temporary is recorded as reached without it.
    ASSERT_TRUE (scratch["real"].createDirectory());
    ASSERT_TRUE (scratch["real"].createSymbolicLink (scratch["linked"], true));

    const auto hiddenFiles = [this]
    {
        juce::StringArray names;
        for (const auto& file : scratch.get().findChildFiles (juce::File::findFiles, false, ".*"))
            names.add (file.getFileName());
        return names;
    };

    // Another run, killed while its temporaries exist.
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        auto* folder = new ShowFolder();
        folder->get().getChildFile ("sound.wav").replaceWithText ("a sound");
        auto* archive = new ReplacementFile (target);
        archive->getFile().replaceWithText ("half an archive");
        auto* viaLink = new ReplacementFile (scratch["linked/other.hvxshow"]);
        viaLink->getFile().replaceWithText ("half an archive");
        new LeftoverRecord (scratch["keep.txt"]);
        std::_Exit (0);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    const auto leftFolders = showFolders();
    const auto leftFiles = hiddenFiles();
    ASSERT_EQ (leftFolders.size(), 1);
    ASSERT_EQ (leftFiles.size(), 1);
    ASSERT_EQ (scratch["real"].getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // This run's own, in use.
    const ShowFolder folder;
    ReplacementFile archive (target);
    ASSERT_TRUE (archive.getFile().replaceWithText ("being written"));

    LeftoverRecord::sweepLeftovers();

    EXPECT_EQ (showFolders(), juce::StringArray ({ folder.get().getFileName() }));
    EXPECT_EQ (hiddenFiles(), juce::StringArray ({ archive.getFile().getFileName() }));
    EXPECT_EQ (scratch["keep.txt"].loadFileAsString(), "not a temporary");
    EXPECT_EQ (scratch["real"].getNumberOfChildFiles (juce::File::findFiles, "*"), 0);

    const auto records = getSoundsCacheFolder().getSiblingFile ("Leftovers");
    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
}

// The sweep deletes only what the program itself could have left: whatever else a record names (a
// user's folder or hidden file of a similar name, a link, a pipe, a path through a linked folder)
// stays, and a record that is not a plain file goes without being opened.
TEST_F (ShowFormat, TheSweepDeletesOnlyWhatTheProgramMakes)
{
    // The system temporary folder, for this test alone.
    ASSERT_TRUE (scratch["tmp"].createDirectory());
    const juce::String previousTemp (std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "");
    ::setenv ("TMPDIR", scratch["tmp"].getFullPathName().toRawUTF8(), 1);

    const auto records = getSoundsCacheFolder().getSiblingFile ("Leftovers");
    ASSERT_TRUE (records.createDirectory());
    int n = 0;
    const auto recordOf = [&] (const juce::File& temporary)
    {
        return records.getChildFile (juce::String (++n) + ".record").replaceWithText (temporary.getFullPathName());
    };

    const auto makeFolder = [] (const juce::File& folder)
    {
        return folder.createDirectory() && folder.getChildFile ("inside.wav").replaceWithText ("x");
    };

    ASSERT_TRUE (scratch["real"].createDirectory());
    ASSERT_TRUE (scratch["real"].createSymbolicLink (scratch["linked"], true));
    ASSERT_TRUE (scratch["tmp"].createSymbolicLink (scratch["tmp/linked"], true));

    const juce::File stay[] = {
        scratch["Documents/temp_2024"],                // the show folders' name, outside the temporary folder
        scratch["real/.notes_tempdead_beef"],          // hidden, "_temp" and hexadecimal, but no name of ours
        scratch["real/.notes_temp0123456789abcdef.txt"],
        scratch["linked/.Show_temp1a2b.hvxshow"],      // ours, through a linked folder
        scratch["tmp/linked/temp_5e6f"],
        scratch["real/.Pipe_temp3c4d.wav"],            // our name, but a pipe
        scratch["real/.Link_temp3c4d.wav"],            // our name, but a link
    };

    ASSERT_TRUE (makeFolder (stay[0]));
    ASSERT_TRUE (stay[1].replaceWithText ("the user's"));
    ASSERT_TRUE (stay[2].replaceWithText ("the user's"));
    ASSERT_TRUE (scratch["real/.Show_temp1a2b.hvxshow"].replaceWithText ("reached through a link"));
    ASSERT_TRUE (makeFolder (scratch["tmp/temp_5e6f"]));
    ASSERT_EQ (::mkfifo (stay[5].getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (stay[1].createSymbolicLink (stay[6], true));

    const juce::File go[] = {
        scratch["tmp/temp_1a2b3c"],
        scratch["tmp/factory-sounds-Ab1cD2"],
        scratch["real/.Show_temp1a2b_2.hvxshow"],
        scratch["real/.Mix - Mic 1_tempbeef2.wav"],
        scratch["real/.settings_tempffffffff"],
    };

    ASSERT_TRUE (makeFolder (go[0]));
    ASSERT_TRUE (makeFolder (go[1]));
    for (size_t i = 2; i < std::size (go); ++i)
        ASSERT_TRUE (go[i].replaceWithText ("half written"));

    for (const auto& file : stay)
        ASSERT_TRUE (recordOf (file));
    for (const auto& file : go)
        ASSERT_TRUE (recordOf (file));

    // Records that are no plain files: a pipe would hold the start for ever once opened.
    ASSERT_EQ (::mkfifo (records.getChildFile ("pipe.record").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (stay[1].createSymbolicLink (records.getChildFile ("link.record"), true));

    LeftoverRecord::sweepLeftovers();

    if (previousTemp.isEmpty())
        ::unsetenv ("TMPDIR");
    else
        ::setenv ("TMPDIR", previousTemp.toRawUTF8(), 1);

    for (const auto& file : stay)
        EXPECT_TRUE (file.exists() || file.isSymbolicLink()) << file.getFullPathName();
    EXPECT_EQ (stay[0].getChildFile ("inside.wav").loadFileAsString(), "x");
    EXPECT_EQ (stay[1].loadFileAsString(), "the user's");
    EXPECT_EQ (scratch["real/.Show_temp1a2b.hvxshow"].loadFileAsString(), "reached through a link");
    EXPECT_TRUE (scratch["tmp/temp_5e6f/inside.wav"].existsAsFile());

    for (const auto& file : go)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();

    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

namespace
{
/** The bytes of a WAV header: its RIFF size, a format chunk of the given format tag, channels, rate
    and bits (of 18 bytes, with a fact chunk, for a float format), and the data chunk's header. */
std::string wavHeader (std::uint32_t riffSize, int format, int channels, std::uint32_t rate, int bits, std::uint32_t dataSize)
{
    juce::MemoryOutputStream out;
    const auto frameBytes = channels * bits / 8;
    out.write ("RIFF", 4);
    out.writeInt ((int) riffSize);
    out.write ("WAVEfmt ", 8);
    out.writeInt (format == 3 ? 18 : 16);
    out.writeShort ((short) format);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * frameBytes);
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bits);

    if (format == 3)
    {
        out.writeShort (0);
        out.write ("fact", 4);
        out.writeInt (4);
        out.writeInt ((int) (dataSize / (std::uint32_t) frameBytes));
    }

    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    return std::string ((const char*) out.getData(), out.getDataSize());
}

/** The bytes of an AIFF header: a COMM chunk (mono, 16-bit, 44.1 kHz) and an SSND chunk of size
    bytes whose sound starts offset bytes after its own eight. */
std::string aiffHeader (std::uint32_t size, std::uint32_t offset)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (0);
    out.write ("AIFCCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (1);
    out.writeIntBigEndian (1000);
    out.writeShortBigEndian (16);
    const std::uint8_t rate44k1[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    out.write (rate44k1, sizeof (rate44k1));
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) size);
    out.writeIntBigEndian ((int) offset);
    out.writeIntBigEndian (0);
    return std::string ((const char*) out.getData(), out.getDataSize());
}
} // namespace

// What a sound member of a show takes, from its first bytes: the file up to the end of the sound
// its header declares (the whole member when it declares none), and the sound's bytes on the
// console, at 48 kHz and of at most two channels.
TEST_F (ShowFormat, SoundMembersAreMeasuredByWhatTheyBecomeOnTheConsole)
{
    using Sound = ShowSoundLimits::Sound;
    const auto list = wavHeader (36 + 4800, 1, 1, 48000, 16, 4800).insert (12, std::string ("LIST\x04\0\0\0INFO", 12));

    struct Case
    {
        const char* what;
        std::string head;
        juce::int64 recorded;
        Sound expected;
    };

    const Case cases[] = {
        // Six minutes at 192 kHz, 32-bit float, stereo: eight times larger as a file.
        { "bed", wavHeader (552960050, 3, 2, 192000, 32, 552960000), 552960058, { 552960058, 69120000 } },
        { "tag after the sound", wavHeader (36 + 4800, 1, 1, 48000, 16, 4800), 44 + 4800 + 128, { 44 + 4800, 4800 } },
        { "odd sound", wavHeader (36 + 4801, 1, 1, 48000, 8, 4801), 44 + 4801 + 1, { 44 + 4801, 2 * 4801 } },
        { "RIFF size 0", wavHeader (0, 1, 2, 44100, 16, 44100 * 4), 44 + 44100 * 4 + 10, { 44 + 44100 * 4, 48000 * 4 } },
        { "chunk before the sound", list, 56 + 4800 + 7, { 56 + 4800, 4800 } },
        { "sound size 0", wavHeader (0, 1, 1, 48000, 16, 0), 44 + 9600, { 44 + 9600, 9600 } },
        { "sound size all ones", wavHeader (0xffffffff, 1, 1, 48000, 24, 0xffffffff), 44 + 9600, { 44 + 9600, 6400 } },
        { "shorter than it says", wavHeader (36 + 4800, 1, 1, 48000, 16, 4800), 1044, { 1044, 1000 } },
        { "four channels", wavHeader (36 + 4800, 1, 4, 48000, 16, 4800), 44 + 4800, { 44 + 4800, 2400 } },
        { "AIFF-C", aiffHeader (8 + 4 + 2000, 4), 54 + 4 + 2000 + 300, { 54 + 4 + 2000, 2176 } },
        { "no rate", wavHeader (36 + 4800, 1, 1, 0, 16, 4800), 44 + 4800 + 9, { 44 + 4800, std::nullopt } },
        { "FLAC", "fLaC" + std::string (40, '\0'), 5000, { 5000, std::nullopt } },
        { "text", "hello", 5, { 5, std::nullopt } },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.head.data(), c.head.size(), false);
        const auto sound = ShowSoundLimits::measure (in, c.recorded);
        EXPECT_EQ (sound.fileBytes, c.expected.fileBytes) << c.what;
        EXPECT_EQ (sound.padBytes, c.expected.padBytes) << c.what;
    }
}

// Whether the sounds of a show fit a console of 512 MiB: each on the console, all of them twice
// over; files of any size that fit so, and files that fitted before whatever their sound.
TEST_F (ShowFormat, ShowSoundsMustFitTheConsole)
{
    using Sound = ShowSoundLimits::Sound;
    constexpr juce::int64 mebibyte = 1 << 20;
    const Sound bed { 552960058, 69120000 }, shortBed { 399360058, 49920000 };

    const std::pair<const char*, std::vector<Sound>> fitting[] = {
        { "a six-minute bed", { bed } },
        { "three shorter beds", { shortBed, shortBed, shortBed } },
        { "a file as large as the console's memory", { { 513 * mebibyte, std::nullopt } } },
        { "a file that once fitted", { { 513 * mebibyte, 600 * mebibyte } } },
        { "a sound as large as the console's memory", { { 600 * mebibyte, 512 * mebibyte } } },
    };

    const std::pair<const char*, std::vector<Sound>> refused[] = {
        { "a sound larger than the console's memory", { { 600 * mebibyte, 512 * mebibyte + 1 } } },
        { "a file larger than it, of no known sound", { { 513 * mebibyte + 1, std::nullopt } } },
        { "sounds together larger than twice it", { { 600 * mebibyte, 400 * mebibyte }, { 600 * mebibyte, 400 * mebibyte },
                                                    { 600 * mebibyte, 225 * mebibyte } } },
    };

    for (const auto& [what, sounds] : fitting)
        EXPECT_TRUE (ShowSoundLimits::fit (sounds, ShowArchive::consoleSoundMemory)) << what;

    for (const auto& [what, sounds] : refused)
        EXPECT_FALSE (ShowSoundLimits::fit (sounds, ShowArchive::consoleSoundMemory)) << what;
}

TEST_F (ShowFormat, MakeUniqueFileNumbersFromTheGivenName)
{
    for (const auto* name : { "x.wav", "x[1].wav", "x", "a.b.wav" })
        scratch[name].create();

    const std::pair<const char*, const char*> cases[] = {
        { "x.wav", "x[2].wav" }, { "x", "x[1]" }, { "a.b.wav", "a.b[1].wav" }, { "new.wav", "new.wav" },
    };

    for (const auto& [given, unique] : cases)
        EXPECT_EQ (makeUniqueFile (scratch[given]).getFileName(), unique) << given;
}
