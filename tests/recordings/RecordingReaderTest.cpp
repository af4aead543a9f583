/*
 * Tests AudioUtils::readRecordingInfo against files written by the recording fixtures. readSpec
 * writes one spec to a temporary file and reads it back, so most cases differ from the default
 * console file by a single field. The tests cover the console's own date and format fields,
 * variations that must still be read, files that must be refused without waiting, data cut short,
 * a declared size near 4 GB, and a bounded cue count. They also check that recording keys make XML
 * names in every locale and that the fixture writes the console header byte for byte.
 */
#include "files/CRiffFile.h"
#include "files/PodcastRecord.h"
#include "support/WatchedFifo.h"

#include "RecordingFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
using fixtures::CuePlace;
using fixtures::RecordingSpec;

// Whether the reader accepted the file, together with what it filled in.
struct Read
{
    bool accepted = false;
    PodcastRecord record;
};

Read readSpec (const RecordingSpec& spec)
{
    TempFolder temp;
    const auto path = temp["rec.wav"];
    // EXPECT rather than ASSERT, so a failed write still goes on to the read and is reported as a
    // refusal too.
    EXPECT_TRUE (fixtures::writeRecording (path.getFullPathName().toStdString(), spec));
    Read result;
    result.accepted = AudioUtils::readRecordingInfo (path.getFullPathName(), result.record);
    return result;
}
}

TEST (RecordingReader, ConsoleDateAndFormat)
{
    RecordingSpec spec;
    spec.frames = 48000;
    spec.cues = fixtures::numberedCues ({ 100, 2000 });
    const auto read = readSpec (spec);
    ASSERT_TRUE (read.accepted);

    const auto& r = read.record;
    // juce::Time months start at 0, so 2 is March; the 9 seconds come from the ICRD seconds byte
    // and part 0 from the letter 'A'.
    EXPECT_EQ (r.time, juce::Time (2020, 2, 15, 14, 5, 9, 0, true));
    EXPECT_EQ (r.part, 0);
    EXPECT_EQ (std::string ((const char*) r.created.data(), 17), "2020.03.15;14.05;");
    EXPECT_EQ (r.created[17], 'A');
    EXPECT_EQ (r.created[18], 9);
    // The record keeps 24 bytes of ICRD; everything after the 20 bytes the file holds must be
    // zero.
    for (size_t i = 19; i < 24; ++i)
        EXPECT_EQ (r.created[i], 0);

    // The tests run in the "C" locale, which gives ISO dates.
    EXPECT_EQ (r.key, "2020-03-15 14:05:09");
    EXPECT_EQ (r.dateText, "2020-03-15 14:05");

    EXPECT_EQ (r.formatTag, 1);
    EXPECT_EQ (r.sampleRate, 48000u);
    EXPECT_EQ (r.bitsPerSample, 24);
    EXPECT_EQ (r.channels, 2);
    // 48000 frames × 2 channels × 3 bytes gives 288000 data bytes, one second at 48 kHz.
    EXPECT_EQ (r.dataBytes, 288000);
    EXPECT_EQ (r.frames, 48000);
    EXPECT_EQ (r.seconds, 1);
    ASSERT_EQ (r.markers.size(), 1u);
    // markers holds one list of cue offsets per file, and this recording has one file.
    EXPECT_EQ (r.markers[0], (std::vector<juce::uint32> { 100, 2000 }));
    EXPECT_EQ (r.fileFrames, std::vector<juce::int64> { 48000 });
    EXPECT_EQ (r.fileStartFrames, std::vector<juce::int64> { 0 });
    EXPECT_TRUE (r.title.isEmpty());
    EXPECT_TRUE (r.files.empty());
}

TEST (RecordingReader, AcceptedVariations)
{
    struct Case
    {
        const char* name;
        RecordingSpec spec;
        int part;
        juce::int64 frames, seconds;
        std::vector<juce::uint32> markers;
        int second;
    };

    // Each case starts from a default spec of 48000 frames, one second at 48 kHz, and changes only
    // what its name says.
    auto make = [] (auto change) { RecordingSpec s; s.frames = 48000; change (s); return s; };

    const Case cases[] = {
        { "part C", make ([] (auto& s) { s.partLetter = 'C'; }), 2, 48000, 1, {}, 9 },
        { "seconds byte 75", make ([] (auto& s) { s.secondsByte = 75; }), 0, 48000, 1, {}, 59 },
        { "one byte short of a second", make ([] (auto& s) { s.dataSizeLess = 1; }), 0, 47999, 0, {}, 9 },
        { "cue identifiers 0 1 3", make ([] (auto& s) { s.cues = { { 0, 5 }, { 1, 6 }, { 3, 7 }, { 4, 8 } }; }), 0, 48000, 1, { 5, 6 }, 9 },
        { "cue before fmt is not found", make ([] (auto& s) { s.cues = fixtures::numberedCues ({ 5 }); s.cuePlace = CuePlace::beforeFmt; }), 0, 48000, 1, {}, 9 },
        { "cue after data, data by rescan", make ([] (auto& s) { s.cues = fixtures::numberedCues ({ 5, 9 }); s.cuePlace = CuePlace::afterData; }), 0, 48000, 1, { 5, 9 }, 9 },
        { "stereo float", make ([] (auto& s) { s.formatTag = 3; s.bits = 32; }), 0, 48000, 1, {}, 9 },
        { "14 channels", make ([] (auto& s) { s.channels = 14; s.frames = 96000; }), 0, 96000, 2, {}, 9 },
    };

    for (auto& c : cases)
    {
        const auto read = readSpec (c.spec);
        ASSERT_TRUE (read.accepted) << c.name;
        EXPECT_EQ (read.record.part, c.part) << c.name;
        EXPECT_EQ (read.record.frames, c.frames) << c.name;
        EXPECT_EQ (read.record.seconds, c.seconds) << c.name;
        EXPECT_EQ (read.record.markers.at (0), c.markers) << c.name;
        EXPECT_EQ (read.record.time.getSeconds(), c.second) << c.name;
        EXPECT_EQ (read.record.channels, c.spec.channels) << c.name;
    }
}

TEST (RecordingReader, ThreePartRecording)
{
    TempFolder temp;
    const char letters[] = { 'A', 'B', 'C' };
    const juce::int64 frames[] = { 1000, 1000, 500 };
    juce::int64 first = 0;
    for (int i = 0; i < 3; ++i)
    {
        RecordingSpec spec;
        spec.channels = 14;
        spec.partLetter = letters[i];
        spec.frames = frames[i];
        // first adds up the earlier parts' frames (0, 1000, 2000), so the sample pattern continues
        // across the three files.
        spec.firstFrame = first;
        // Each part gets its own marker (10, 20, 30), which shows that markers are read per file.
        spec.cues = fixtures::numberedCues ({ (juce::uint32) (10 * (i + 1)) });
        first += frames[i];

        const auto path = temp[juce::String ("REC") + letters[i] + ".WAV"];
        ASSERT_TRUE (fixtures::writeRecording (path.getFullPathName().toStdString(), spec));

        PodcastRecord record;
        ASSERT_TRUE (AudioUtils::readRecordingInfo (path.getFullPathName(), record));
        EXPECT_EQ (record.part, i);
        EXPECT_EQ (record.frames, frames[i]);
        EXPECT_EQ (record.markers.at (0), std::vector<juce::uint32> { (juce::uint32) (10 * (i + 1)) });
        // The first 16 bytes (date and time to the minute) are what joins the parts.
        EXPECT_EQ (std::string ((const char*) record.created.data(), 16), "2020.03.15;14.05");
    }
}

TEST (RecordingReader, RefusesBadFilesWithoutHanging)
{
    struct Case
    {
        const char* name;
        RecordingSpec spec;
    };

    auto make = [] (auto change) { RecordingSpec s; change (s); return s; };

    // Each case changes one field of the default 480-frame stereo file; the reader must return
    // false for each, and must return at all.
    const Case cases[] = {
        { "fmt before INFO", make ([] (auto& s) { s.fmtBeforeInfo = true; }) },
        { "no INFO list", make ([] (auto& s) { s.withInfo = false; }) },
        { "14-channel float", make ([] (auto& s) { s.channels = 14; s.formatTag = 3; s.bits = 32; }) },
        { "44.1 kHz", make ([] (auto& s) { s.sampleRate = 44100; }) },
        { "2-channel 16-bit", make ([] (auto& s) { s.bits = 16; }) },
        { "not RIFF", make ([] (auto& s) { s.notRiff = true; }) },
        { "block align 0", make ([] (auto& s) { s.blockAlign = 0; }) },
        { "block align short of a frame", make ([] (auto& s) { s.channels = 14; s.blockAlign = 6; }) },
        { "fmt size 4000", make ([] (auto& s) { s.fmtSize = 4000; }) },
        { "fmt size 4000 inside a long file", make ([] (auto& s) { s.fmtSize = 4000; s.channels = 14; }) },
        { "fmt size 12", make ([] (auto& s) { s.fmtSize = 12; }) },
        { "chunk size 0xFFFFFFF8", make ([] (auto& s) { s.junkChunkWithHugeSize = true; }) },
    };

    for (auto& c : cases)
        EXPECT_FALSE (readSpec (c.spec).accepted) << c.name;

    TempFolder temp;
    PodcastRecord record;
    // A path with no file behind it is refused as well.
    EXPECT_FALSE (AudioUtils::readRecordingInfo (temp["missing.wav"].getFullPathName(), record));
}

// A card's files are not trusted to be files: a FIFO named as a recording (or a link to one) would
// block the open for ever, a folder is nothing to read. Each is refused at once.
TEST (RecordingReader, WhatIsNoPlainFileIsRefusedWithoutWaiting)
{
    TempFolder temp;
    testsupport::WatchedFifo fifo (temp.path ("PODCAST_0001.WAV"));
    ASSERT_TRUE (fifo.wasMade());
    // A symbolic link to the FIFO has to be refused in the same way as the FIFO itself.
    std::filesystem::create_symlink (fifo.getPath(), temp.path ("PODCAST_0002.WAV"));
    ASSERT_TRUE (temp["PODCAST_0003.WAV"].createDirectory());

    for (const auto* name : { "PODCAST_0001.WAV", "PODCAST_0002.WAV", "PODCAST_0003.WAV" })
    {
        SCOPED_TRACE (name);
        PodcastRecord record;
        EXPECT_FALSE (AudioUtils::readRecordingInfo (temp[name].getFullPathName(), record));

        CRiffFile file;
        EXPECT_EQ (file.open (temp[name].getFullPathName(), "rb"), CFile::ioFailed);
        EXPECT_FALSE (file.isOpen());
    }

    EXPECT_FALSE (fifo.released());
}

TEST (RecordingReader, DataCutShortIsReadToTheEndOfTheFile)
{
    // A card pulled while recording: the "data" chunk claims far more than the file holds, and
    // the file ends 4 bytes into its last frame. What is there is the recording.
    RecordingSpec spec;
    spec.frames = 96010;
    spec.dataSizeLess = 4;
    spec.dataSizeExtra = 1000000;

    const auto read = readSpec (spec);
    ASSERT_TRUE (read.accepted);
    // 96010 × 6 − 4 gives 576056 bytes; the declared size is a million bytes more.
    EXPECT_EQ (read.record.dataBytes, 96010 * 6 - 4);
    // 576056 / 6 gives 96009 whole frames; the 4 bytes of the partial frame are not counted.
    EXPECT_EQ (read.record.frames, 96009);
    EXPECT_EQ (read.record.seconds, 2);
    EXPECT_EQ (read.record.fileFrames, std::vector<juce::int64> { 96009 });
}

TEST (RecordingReader, AFileNearFourGigabytesKeepsItsCounts)
{
    // The largest data chunk a file can declare, made real as a sparse file: its byte count is past
    // what 32-bit signed fields hold.
    RecordingSpec spec;
    spec.frames = 1;
    // 6 bytes of one frame plus this extra declare 0xFFFFFFF0 bytes in total.
    spec.dataSizeExtra = 0xFFFFFFF0u - 6;

    TempFolder temp;
    const auto path = temp["big.wav"].getFullPathName().toStdString();
    ASSERT_TRUE (fixtures::writeRecording (path, spec));
    // The data chunk is last and holds the single 6-byte frame, so it starts 6 bytes before the
    // end.
    const auto dataStart = std::filesystem::file_size (path) - 6;
    std::filesystem::resize_file (path, dataStart + 0xFFFFFFF0u);

    PodcastRecord record;
    ASSERT_TRUE (AudioUtils::readRecordingInfo (juce::String (path), record));
    EXPECT_EQ (record.dataBytes, 0xFFFFFFF0LL);
    // 0xFFFFFFF0 gives 4294967280 bytes, which is exactly 715827880 frames of 6 bytes and 14913
    // whole seconds at 48 kHz.
    EXPECT_EQ (record.frames, 715827880);
    EXPECT_EQ (record.seconds, 14913);
    EXPECT_EQ (record.fileFrames, std::vector<juce::int64> { 715827880 });
}

TEST (RecordingReader, CueCountIsBoundedByItsChunk)
{
    TempFolder temp;
    auto bytes = fixtures::recordingBytes ([] { RecordingSpec s; s.cues = fixtures::numberedCues ({ 1, 2 }); return s; }());

    // Claim a huge count in the "cue " chunk: only the two points it holds are read.
    const std::string cue = "cue ";
    // The count field follows the 4-byte id and the 4-byte size.
    auto at = std::search (bytes.begin(), bytes.end(), cue.begin(), cue.end()) - bytes.begin() + 8;
    // Setting the two high bytes of the little-endian count turns 2 into 0xFFFF0002, while the
    // chunk's size of 52 still allows only two points.
    bytes[(size_t) at + 2] = 0xFF;
    bytes[(size_t) at + 3] = 0xFF;
    temp["cue.wav"].replaceWithData (bytes.data(), bytes.size());

    PodcastRecord record;
    ASSERT_TRUE (AudioUtils::readRecordingInfo (temp["cue.wav"].getFullPathName(), record));
    EXPECT_EQ (record.markers.at (0), (std::vector<juce::uint32> { 1, 2 }));
}

TEST (RecordingReader, KeysStayXmlNamesInEveryLocale)
{
    // Date texts as other locales give them: reading-order marks, CJK and Arabic-Indic digits.
    const juce::String dates[] = {
        "2020-03-15 14:05:09",
        juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x8f" "15/03/2020 14:05:09")),
        juce::String (juce::CharPointer_UTF8 ("2020\xe5\xb9\xb4" "01\xe6\x9c\x88" "11\xe6\x97\xa5 14:05:09")),
        juce::String (juce::CharPointer_UTF8 ("2020\xe5\xb9\xb4" "11\xe6\x9c\x88" "01\xe6\x97\xa5 14:05:09")),
        juce::String (juce::CharPointer_UTF8 ("\xd9\xa1\xd9\xa5/\xd9\xa0\xd9\xa3 14:05:09")),
        juce::String (juce::CharPointer_UTF8 ("\xd9\xa1\xd9\xa6/\xd9\xa0\xd9\xa3 14:05:09")),
        "15.03.20, 2:05:09 p.m. (x)",
    };

    juce::StringArray names;
    for (auto& date : dates)
    {
        // The known-recordings list's replacements, then the name must survive an XML round trip.
        const auto name = "T" + AudioUtils::recordingKey (date).replaceCharacters (" ,:/", "____");
        names.addIfNotAlreadyThere (name);

        const auto xml = juce::parseXML ("<" + name + "/>");
        ASSERT_NE (xml, nullptr) << name;
        EXPECT_EQ (xml->getTagName(), name);
    }
    // Every date must give its own name; two dates that collapsed into one name would share an
    // entry.
    EXPECT_EQ (names.size(), (int) std::size (dates));
    // For the date with a leading reading-order mark, the key is that date's text without the
    // mark.
    EXPECT_EQ (AudioUtils::recordingKey (dates[1]), "15/03/2020 14:05:09");
}

TEST (RecordingFixtures, ConsoleHeaderIsByteExact)
{
    // RIFF header, the INFO list with its 20-byte ICRD, then "fmt " for 2-channel 24-bit 48 kHz.
    const auto bytes = fixtures::recordingBytes (RecordingSpec {});
    // The RIFF size 0x0B98 (2968) and the data size 0x0B40 (2880 = 480 frames × 6) both follow
    // from the defaults. The empty cue chunk carries only its count of 0.
    const juce::uint8 expected[] = {
        'R', 'I', 'F', 'F', 0x98, 0x0B, 0, 0, 'W', 'A', 'V', 'E',
        'L', 'I', 'S', 'T', 32, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'C', 'R', 'D', 20, 0, 0, 0,
        '2', '0', '2', '0', '.', '0', '3', '.', '1', '5', ';', '1', '4', '.', '0', '5', ';', 'A', 9, 0,
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0x65, 0x04, 0x00, 6, 0, 24, 0,
        'c', 'u', 'e', ' ', 4, 0, 0, 0, 0, 0, 0, 0,
        'd', 'a', 't', 'a', 0x40, 0x0B, 0, 0,
    };
    // The total is 12 (RIFF) + 40 (LIST) + 24 (fmt) + 12 (cue) + 8 (data header) + 2880 bytes of
    // samples.
    ASSERT_EQ (bytes.size(), 2976u);
    EXPECT_TRUE (std::equal (std::begin (expected), std::end (expected), bytes.begin()));

    // First frame: channel 0 then channel 1, frame 0, three bytes each.
    const juce::uint8 firstFrame[] = { 0, 0, 0, 0, 0, 0x10 };
    EXPECT_TRUE (std::equal (std::begin (firstFrame), std::end (firstFrame), bytes.begin() + (long) sizeof (expected)));
}
