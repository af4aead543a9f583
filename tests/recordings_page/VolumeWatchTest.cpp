#include "FixtureCard.h"

#include "companion_app/AppTestSupport.h"
#include "platform/MountWatcher.h"
#include "recordings/TempFolder.h"
#include "ui/recordings/RecordingsPage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int countOf (const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++n;
    return n;
}

class CollectingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};
}

TEST (RecordingsWatch, ACopiedFileIsAddedAndARemovedOneDeletedByTheWatch)
{
    FixtureCard card;
    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);
    auto& list = page.getList();
    ASSERT_EQ (list.getNumRows(), 5);

    fixtures::RecordingSpec newest;
    newest.year = 2025;
    const auto added = card.file ("PODCAST_0009.WAV");

    // The watch looks every second: three seconds are plenty on a busy machine, and too few for a
    // watch that does not run.
    testing::internal::CaptureStdout();
    card.addRecording (added.getFileName(), newest);
    const bool listed = apptest::pumpUntil ([&] { return list.getNumRows() == 6; }, 3000);
    // One more second: the file is announced once, not on every tick.
    apptest::pumpFor (1100);
    auto output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE (listed);
    EXPECT_EQ (countOf (output, "Added: "), 1) << output;
    EXPECT_EQ (countOf (output, "Added: " + added.getFullPathName().toStdString() + "\n"), 1) << output;
    EXPECT_EQ (list.getRecords()[0].title, "Podcast 6");

    testing::internal::CaptureStdout();
    ASSERT_TRUE (added.deleteFile());
    const bool gone = apptest::pumpUntil ([&] { return list.getNumRows() == 5; }, 3000);
    output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE (gone);
    EXPECT_EQ (output, "Deleted: " + added.getFullPathName().toStdString() + "\n");
}

TEST (RecordingsWatch, ConsoleDataChangesRescanOnlyWhenTheWatchAsks)
{
    FixtureCard card;
    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);

    // The console's notifications come often; once files were found they change nothing until
    // the watch sees the card change.
    fixtures::RecordingSpec newest;
    newest.year = 2025;
    card.addRecording ("PODCAST_0009.WAV", newest);
    page.deviceDataChanged (true);
    EXPECT_EQ (page.getList().getNumRows(), 5);

    page.getList().timerCallback();
    EXPECT_EQ (page.getList().getNumRows(), 6);
}

TEST (RecordingsWatch, VolumeNotificationsAreIgnoredWhileTheConsoleIsNotPolled)
{
    FixtureCard card;
    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);

    CollectingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    fixtures::RecordingSpec newest;
    newest.year = 2025;
    card.addRecording ("PODCAST_0009.WAV", newest);
    page.getList().mountedVolumeListChanged();
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_EQ (logger.lines, juce::StringArray ({ " !!!!!!!!!!!!!!!!!!!!!!!!! MOUNTED/UNMOUNTED NOTIFICATION !!!!!!!!!!!!!!!!!!!!!!!!!",
                                                  "************************** IGNORED ***************************" }));
    EXPECT_EQ (page.getList().getNumRows(), 5);
}

TEST (MountWatcher, TellsOfAMountAndAnUnmount)
{
    TempFolder temp;
    const auto folder = temp["volume"];
    ASSERT_TRUE (folder.createDirectory());
    const auto path = folder.getFullPathName().toStdString();

    std::atomic<int> changes { 0 };
    platform::MountWatcher watcher ([&] { ++changes; });

    if (::mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this process may not mount";

    EXPECT_TRUE (apptest::pumpUntil ([&] { return changes >= 1; }));
    ::umount2 (path.c_str(), MNT_DETACH);
    EXPECT_TRUE (apptest::pumpUntil ([&] { return changes >= 2; }));
}

TEST (RecordingsWatch, AVolumeNotificationWhileTheConsoleIsPolledRescansAndClosesDialogs)
{
    struct Polled : PollingTarget
    {
        void setPolling (bool) override {}
        bool isPolling() const override { return true; }
    } polled;

    FixtureCard card;
    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);

    juce::Component dialog;
    dialog.setVisible (true);
    dialog.enterModalState (false);

    fixtures::RecordingSpec newest;
    newest.year = 2025;
    card.addRecording ("PODCAST_0009.WAV", newest);
    PodcastComms::getInstance()->setMainComponent (&polled);
    page.getList().mountedVolumeListChanged();
    PodcastComms::getInstance()->setMainComponent (nullptr);

    EXPECT_EQ (page.getList().getNumRows(), 6);
    apptest::pumpFor (50);
    EXPECT_FALSE (dialog.isCurrentlyModal());
}

namespace
{
// The card's file name, the recording's seconds and its year, as the list shows them newest first.
struct Listed
{
    juce::String firstFile;
    juce::int64 seconds;
    int year;

    bool operator== (const Listed& other) const
    {
        return firstFile == other.firstFile && seconds == other.seconds && year == other.year;
    }
};

void PrintTo (const Listed& l, std::ostream* os)
{
    *os << l.firstFile << " " << l.seconds << "s " << l.year;
}

std::vector<Listed> listed (const RecordingsList& list)
{
    std::vector<Listed> result;
    for (const auto& r : list.getRecords())
        result.push_back ({ juce::File (r.files.front()).getFileName(), r.seconds, r.time.getYear() });
    return result;
}

const std::vector<Listed> sampleCard { { "PODCAST_0004_B.WAV", 1, 2023 }, { "PODCAST_0003_A.WAV", 3, 2023 },
                                       { "PODCAST_0002.WAV", 1, 2022 }, { "PODCAST_0001.WAV", 1, 2021 },
                                       { "LOCKED.wav", 0, 2019 } };

// Rewrites the file in place with the bytes of spec, keeping its size, inode and times: what a
// look at it cannot tell from the file it was.
void rewriteKeepingItsStamp (const juce::File& file, const fixtures::RecordingSpec& spec)
{
    const auto path = file.getFullPathName().toStdString();
    struct stat before {};
    ASSERT_EQ (::stat (path.c_str(), &before), 0);

    const auto bytes = fixtures::recordingBytes (spec);
    ASSERT_EQ ((off_t) bytes.size(), before.st_size);
    const int fd = ::open (path.c_str(), O_WRONLY);
    ASSERT_GE (fd, 0);
    EXPECT_EQ (::pwrite (fd, bytes.data(), bytes.size(), 0), (ssize_t) bytes.size());
    const struct timespec times[2] { before.st_atim, before.st_mtim };
    EXPECT_EQ (::futimens (fd, times), 0);
    ::close (fd);
}
}

// A card reader gives another card the same mount, and the console names its files alike: a file
// of the same name on the other card is read, not taken for the one that was listed.
TEST (RecordingsWatch, AnotherCardAtTheSameMountIsReadAgain)
{
    FixtureCard card;
    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);
    auto& list = page.getList();
    ASSERT_EQ (listed (list), sampleCard);

    card.swapInAnotherCard ("PODCAST_0001.WAV", FixtureCard::otherFirstRecording());
    testing::internal::CaptureStdout();
    list.timerCallback();
    // The same names: nothing was added or deleted.
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");

    auto expected = sampleCard;
    expected.erase (expected.begin() + 3);
    expected.insert (expected.begin(), { "PODCAST_0001.WAV", 3, 2024 });
    EXPECT_EQ (listed (list), expected);
    auto* row = dynamic_cast<RecordingsList::RowComponent*> (list.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getDetailText(), "Stereo,  3s");
    EXPECT_EQ (row->getDateText(), list.getRecords()[0].dateText);

    // Another mount of a card whose file looks as before (size, inode and times; a FAT card gives
    // the same inode to the same place in its folder): the volume's identity tells.
    if (! card.mountCardAgain())
        GTEST_SKIP() << "this process may not mount";

    auto earlier = FixtureCard::otherFirstRecording();
    earlier.year = 2020;
    rewriteKeepingItsStamp (card.file ("PODCAST_0001.WAV"), earlier);
    list.timerCallback();

    expected.erase (expected.begin());
    expected.insert (expected.end() - 1, { "PODCAST_0001.WAV", 3, 2020 });
    EXPECT_EQ (listed (list), expected);
}

// A recording being copied onto the card is listed as far as it has come; as it grows, its row
// follows. A file that is no recording yet (its copy just begun) becomes one.
TEST (RecordingsWatch, AFileStillBeingWrittenIsReadAgainAsItGrows)
{
    FixtureCard card;
    const auto growing = card.file ("PODCAST_0009.WAV");
    const auto started = card.file ("PODCAST_0010.WAV");

    // The header already tells the whole length; the samples come after it.
    fixtures::RecordingSpec whole;
    whole.year = 2025;
    whole.frames = 48000;
    whole.dataSizeExtra = 2 * 48000 * 6;
    card.addRecording (growing.getFileName(), whole);
    ASSERT_TRUE (started.create());

    RecordingsPage page;
    page.setSize (312, 624);
    page.deviceDataChanged (false);
    auto& list = page.getList();
    ASSERT_EQ (list.getRecords().size(), 6u);
    EXPECT_EQ (listed (list)[0], (Listed { "PODCAST_0009.WAV", 1, 2025 }));

    std::vector<char> rest ((size_t) whole.dataSizeExtra, 0);
    ASSERT_TRUE (growing.appendData (rest.data(), rest.size()));
    fixtures::RecordingSpec later;
    later.year = 2026;
    card.addRecording (started.getFileName(), later);
    list.timerCallback();

    ASSERT_EQ (list.getRecords().size(), 7u);
    EXPECT_EQ (listed (list)[0], (Listed { "PODCAST_0010.WAV", 0, 2026 }));
    EXPECT_EQ (listed (list)[1], (Listed { "PODCAST_0009.WAV", 3, 2025 }));
    auto* row = dynamic_cast<RecordingsList::RowComponent*> (list.getComponentForRowNumber (1));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getDetailText(), "Stereo,  3s");
}
