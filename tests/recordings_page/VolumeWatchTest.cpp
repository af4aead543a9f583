#include "FixtureCard.h"

#include "companion_app/AppTestSupport.h"
#include "platform/MountWatcher.h"
#include "recordings/TempFolder.h"
#include "ui/recordings/RecordingsPage.h"

#include <gtest/gtest.h>

#include <atomic>

#include <sys/mount.h>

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
