/*
 * Checks how the page reads the card into records. It covers the detail text built from channels,
 * duration and markers, and the sample card's newest-first list with split parts joined into one
 * recording. It also covers files passed over for their names or their type, the empty state, and
 * the rules by which readRecordings joins parts. Helpers reduce a record to its file names, or
 * build one from given seconds and marker counts per file, so detail text can be checked without
 * any files.
 */
#include "FixtureCard.h"

#include "recordings/RecordingFixtures.h"
#include "support/WatchedFifo.h"
#include "ui/recordings/RecordingsPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
using Row = RecordingsList::RowComponent;

juce::StringArray fileNames (const PodcastRecord& record)
{
    juce::StringArray names;
    for (const auto& path : record.files)
        names.add (juce::File (path).getFileName());
    return names;
}

// markersPerFile gives one count per file, each marker an entry of value 0; { 1, 2 } thus means
// three markers over two files.
PodcastRecord withSeconds (int channels, juce::int64 seconds, std::vector<size_t> markersPerFile)
{
    PodcastRecord r;
    r.channels = channels;
    r.seconds = seconds;
    for (auto n : markersPerFile)
        r.markers.emplace_back (n, 0u);
    return r;
}
}

TEST (RecordingRowText, DescribesChannelsDurationAndMarkers)
{
    struct Case
    {
        PodcastRecord record;
        const char* expected;
    };

    // 3725 s is 1 h, 2 min and 5 s. Minutes are left out when zero (3600 gives "1h 0s"), the
    // marker clause when there are none, and 14 channels read as Multi-channel.
    const Case cases[] {
        { withSeconds (2, 3725, { 1, 2 }), "Stereo,  1h 2m 5s , 3 Markers " },
        { withSeconds (14, 59, {}), "Multi-channel,  59s" },
        { withSeconds (2, 3600, { 0 }), "Stereo,  1h 0s" },
        { withSeconds (2, 60, { 1 }), "Stereo,  1m 0s , 1 Marker " },
        // Joined parts outgrow 32 bits of frames long before the seconds: a week of recording.
        { withSeconds (14, 7 * 24 * 3600 + 61, { 0, 2 }), "Multi-channel,  168h 1m 1s , 2 Markers " },
    };

    // The week case is 604861 seconds; at 48000 frames a second that is about 2.9e10 frames,
    // beyond 32 bits, while the seconds fit easily.
    for (const auto& c : cases)
        EXPECT_EQ (Row::detailText (c.record), c.expected);
}

TEST (RecordingsPage, ListsTheCardNewestFirstWithJoinedPartsAndOrphansAlone)
{
    FixtureCard card;
    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);

    auto& list = page.getList();
    ASSERT_TRUE (list.isVisible());
    const auto& records = list.getRecords();
    // Four recordings come from the card and LOCKED.wav from the second volume; the root volume
    // adds none.
    ASSERT_EQ (records.size(), 5u);

    struct Expected
    {
        juce::StringArray files;
        const char* title;
        juce::int64 seconds;
        const char* detail;
    };
    // Titles number the recordings oldest first, with LOCKED.wav as Podcast 1, while the list runs
    // newest first.
    const Expected expected[] {
        { { "PODCAST_0004_B.WAV" }, "Podcast 5", 1, "Stereo,  1s" },
        { { "PODCAST_0003_A.WAV", "PODCAST_0003_B.WAV", "PODCAST_0003_C.WAV" }, "Podcast 4", 3, "Stereo,  3s , 3 Markers " },
        { { "PODCAST_0002.WAV" }, "Podcast 3", 1, "Multi-channel,  1s , 1 Marker " },
        { { "PODCAST_0001.WAV" }, "Podcast 2", 1, "Stereo,  1s , 3 Markers " },
        { { "LOCKED.wav" }, "Podcast 1", 0, "Stereo,  0s" },
    };

    // Eight rows' worth of the 624-pixel page: 78.
    EXPECT_EQ (list.getRowHeight(), 624 / 8);

    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (fileNames (records[i]), expected[i].files);
        EXPECT_EQ (records[i].title, expected[i].title);
        EXPECT_EQ (records[i].seconds, expected[i].seconds);
        if (i > 0)
        {
            // Start times strictly decrease, so no two records share a start.
            EXPECT_GT (records[i - 1].time, records[i].time);
        }

        auto* row = dynamic_cast<Row*> (list.getComponentForRowNumber ((int) i));
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->getTitleText(), expected[i].title);
        EXPECT_EQ (row->getDetailText(), expected[i].detail);
        EXPECT_EQ (row->getDateText(), records[i].dateText);
    }

    // The three parts make one recording: frames, files and markers in part order.
    const auto& joined = records[1];
    EXPECT_EQ (joined.frames, 3 * 48000);
    // 8 bytes per frame: 144000 frames give 1152000 data bytes.
    EXPECT_EQ (joined.dataBytes, 3 * 48000 * 8);
    // Each part starts at the sum of the frames before it: 0, 48000, 96000.
    EXPECT_EQ (joined.fileStartFrames, (std::vector<juce::int64> { 0, 48000, 96000 }));
    EXPECT_EQ (joined.fileFrames, (std::vector<juce::int64> { 48000, 48000, 48000 }));
    // Markers stay grouped by part, so the third part's empty list is kept.
    EXPECT_EQ (joined.markers, (std::vector<std::vector<juce::uint32>> { { 1000 }, { 2000, 30000 }, {} }));

    for (size_t i = 0; i + 1 < records.size(); ++i)
        EXPECT_FALSE (records[i].readOnly) << i;
    // LOCKED.wav counts as read-only only when its volume is a read-only mount, not when
    // permissions alone lock it.
    EXPECT_EQ (records.back().readOnly, card.isReadOnlyVolume());
}

// A file whose name is not UTF-8 is no recording of the console's: it is passed over, and never
// taken for the file that the framework's reading of its name would give ("A\xAFB.WAV" as
// "A/B.WAV").
TEST (RecordingsPage, PassesOverFilesNamedInAnotherEncoding)
{
    FixtureCard card;
    const auto podcasts = card.podcasts().getFullPathName().toStdString();
    // The valid copy in subfolder A and the two copies below, named with bytes that are not valid
    // UTF-8, must all be left out of the list.
    ASSERT_TRUE (card.podcasts().getChildFile ("A").createDirectory());
    ASSERT_TRUE (card.file ("PODCAST_0001.WAV").copyFileTo (card.podcasts().getChildFile ("A/B.WAV")));
    // The literal is split after \xAF so that B is not read as one more digit of the hex escape.
    std::filesystem::copy_file (podcasts + "/PODCAST_0001.WAV", podcasts + "/A\xAF" "B.WAV");
    std::filesystem::copy_file (podcasts + "/PODCAST_0001.WAV", podcasts + "/\xE9t\xE9.WAV");

    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);

    juce::StringArray names;
    for (const auto& record : page.getList().getRecords())
        names.addArray (fileNames (record));

    EXPECT_EQ (names, juce::StringArray ({ "PODCAST_0004_B.WAV", "PODCAST_0003_A.WAV", "PODCAST_0003_B.WAV", "PODCAST_0003_C.WAV",
                                           "PODCAST_0002.WAV", "PODCAST_0001.WAV", "LOCKED.wav" }));
}

// A FIFO named as a recording, or a link to one, is no file: listing the card and watching it pass
// over both without waiting.
TEST (RecordingsPage, PassesOverAFifoNamedAsARecordingWithoutWaiting)
{
    FixtureCard card;
    // The FIFO takes a recording's name, and the link made below gives it a second one.
    testsupport::WatchedFifo fifo (card.file ("PODCAST_0008.WAV").getFullPathName().toStdString());
    ASSERT_TRUE (fifo.wasMade());
    std::filesystem::create_symlink (fifo.getPath(), card.file ("PODCAST_0009.WAV").getFullPathName().toStdString());

    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);
    // One watch tick after the first scan, so watching is tested as well as listing; opening a
    // FIFO to read waits for a writer, so the test would stall here if either opened it.
    page.getList().timerCallback();

    // Only the five sample recordings remain, and the helper reports the FIFO not released.
    EXPECT_EQ (page.getList().getRecords().size(), 5u);
    EXPECT_FALSE (fifo.released());
}

TEST (RecordingsPage, WithoutRecordingsShowsTheMessageAndNoList)
{
    // A volume list holding only an empty folder; the variable is unset again once the scan has
    // run.
    TempFolder empty;
    ::setenv ("VANT_VOLUMES", empty.get().getFullPathName().toRawUTF8(), 1);
    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);
    ::unsetenv ("VANT_VOLUMES");

    EXPECT_FALSE (page.getList().isVisible());
    EXPECT_EQ (page.getList().getNumRows(), 0);

    // The message's highlighted words are drawn in gold.
    const auto image = page.createComponentSnapshot (page.getLocalBounds());
    // A pixel counts as gold when red exceeds 0x90 and blue stays under 0x70; more than 20 of them
    // show the highlighted words were drawn.
    int gold = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getRed() > 0x90 && image.getPixelAt (x, y).getBlue() < 0x70)
                ++gold;
    EXPECT_GT (gold, 20);
}

TEST (RecordingsList, JoinsPartsOnlyOntoTheRecordingTheyContinue)
{
    struct File
    {
        const char* name;
        int minute;
        char part;
        int channels;
    };
    struct Case
    {
        const char* what;
        std::vector<File> files;
        std::vector<juce::StringArray> recordings;   // oldest first
    };

    // A part joins the recording before it only with the same minute, the next letter and the same
    // channel count. A B with no matching A, a gap from A to C, a change of channels, or a second
    // A in one minute each start a recording of their own.
    const Case cases[] {
        { "a second part whose first part belongs to another recording",
          { { "R1_A.WAV", 1, 'A', 2 }, { "R2_B.WAV", 2, 'B', 2 }, { "R2_C.WAV", 2, 'C', 2 } },
          { { "R1_A.WAV" }, { "R2_B.WAV", "R2_C.WAV" } } },
        { "a missing middle part",
          { { "R1_A.WAV", 1, 'A', 2 }, { "R1_C.WAV", 1, 'C', 2 } },
          { { "R1_A.WAV" }, { "R1_C.WAV" } } },
        { "a part of another channel count",
          { { "R1_A.WAV", 1, 'A', 2 }, { "R1_B.WAV", 1, 'B', 14 } },
          { { "R1_A.WAV" }, { "R1_B.WAV" } } },
        { "two first parts in one minute",
          { { "R1_A.WAV", 1, 'A', 2 }, { "R2_A.WAV", 1, 'A', 2 } },
          { { "R1_A.WAV" }, { "R2_A.WAV" } } },
        { "three parts in order",
          { { "R1_A.WAV", 1, 'A', 2 }, { "R1_B.WAV", 1, 'B', 2 }, { "R1_C.WAV", 1, 'C', 2 } },
          { { "R1_A.WAV", "R1_B.WAV", "R1_C.WAV" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        juce::StringArray paths;
        int order = 0;
        for (const auto& f : c.files)
        {
            // Files differ only in minute, part letter, channel count and the seconds byte.
            fixtures::RecordingSpec spec;
            spec.minute = f.minute;
            spec.partLetter = f.part;
            spec.channels = f.channels;
            // Files listed later start later, so that newest first is the reverse of this table.
            spec.secondsByte = order++;
            paths.add (temp[f.name].getFullPathName());
            ASSERT_TRUE (fixtures::writeRecording (paths[paths.size() - 1].toStdString(), spec));
        }

        // readRecordings returns newest first; reversed, the groups match the tables, which list
        // files in the order they start.
        auto records = RecordingsList::readRecordings (paths);
        std::reverse (records.begin(), records.end());
        std::vector<juce::StringArray> groups;
        for (const auto& r : records)
            groups.push_back (fileNames (r));
        EXPECT_EQ (groups, c.recordings);
    }
}
