/*
 * Tests the download flow that asks for a name and exports a recording, by driving
 * RecordingDownload::run through three callbacks that Seams records: the polling switch, the file
 * chooser and the error box. writeRecording makes a card file from a fixture and reads it back
 * into the PodcastRecord that each test exports. The tests check the polling sequence, the chosen
 * names, the remembered save folder, the errors shown, and that a cancel removes only the files
 * the export made. The last test runs DeinterleavePodcastThread directly and checks the shared
 * progress window it leaves.
 */
#include "files/DeinterleavePodcastThread.h"
#include "files/RecordingDownload.h"
#include "files/Settings.h"

#include "RecordingFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
// Stands in for the user and the UI: each callback stores what it was given, and the chooser
// returns whatever answer holds.
struct Seams
{
    // Each value passed to the polling callback, in call order; a single run is expected to add
    // false and then true.
    std::vector<bool> polling;
    juce::StringArray errors;
    juce::File initialFile;
    // An empty File here makes run return false without an error, as in the second half of the
    // first test.
    juce::File answer;

    bool run (const PodcastRecord& record)
    {
        return AudioUtils::RecordingDownload::run (
            record,
            [this] (bool on) { polling.push_back (on); },
            [this] (const juce::File& initial) { initialFile = initial; return answer; },
            [this] (const juce::String& message) { errors.add (message); });
    }
};

// The title set here is where the chooser's initial file gets its name ("Podcast 3"). It is set
// after readRecordingInfo, so it overrides whatever that call filled in.
PodcastRecord writeRecording (const juce::File& file, const fixtures::RecordingSpec& spec)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (fixtures::writeRecording (file.getFullPathName().toStdString(), spec));
    PodcastRecord record;
    EXPECT_TRUE (AudioUtils::readRecordingInfo (file.getFullPathName(), record));
    record.files.push_back (file.getFullPathName());
    record.title = "Podcast 3";
    return record;
}

int countWavs (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav");
}

// Cancels the export from the message thread's loop as soon as its first track file exists, so
// the cancel always lands while the copy runs.
void cancelOnceTracksAppear (const juce::File& folder, std::shared_ptr<bool> active)
{
    // Re-posts itself on every message loop pass until the progress window is modal and at least
    // one .wav exists. The shared flag lets the test end the chain.
    juce::MessageManager::callAsync ([folder, active]
    {
        if (! *active)
            return;

        auto* window = ProgressComponent::getSharedWindow();
        if (window != nullptr && window->isCurrentlyModal (false) && countWavs (folder) > 0)
        {
            *active = false;
            window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            return;
        }
        cancelOnceTracksAppear (folder, active);
    });
}
}

TEST (RecordingDownload, ChosenNameWithoutExtensionKeepsItsDots)
{
    TempFolder temp;
    fixtures::RecordingSpec spec;
    // Fourteen channels give nine track files, as the count below expects.
    spec.channels = 14;
    spec.frames = 3000;
    const auto record = writeRecording (temp["card/REC0001A.WAV"], spec);

    Seams seams;
    temp["out"].createDirectory();
    // The name has no extension, so the text after the dot must stay in the name: tracks become
    // "Ep. 5 - Mic 1.wav", not "Ep - Mic 1.wav".
    seams.answer = temp["out/Ep. 5"];
    EXPECT_TRUE (seams.run (record));

    EXPECT_EQ (seams.polling, (std::vector<bool> { false, true }));
    EXPECT_TRUE (seams.errors.isEmpty());
    EXPECT_EQ (seams.initialFile.getFileName(), "Podcast 3");
    EXPECT_EQ (countWavs (temp["out"]), 9);
    EXPECT_TRUE (temp["out/Ep. 5 - Mic 1.wav"].existsAsFile());
    EXPECT_EQ (Settings::getInstance()->getLastSavePosition(), temp["out"]);

    // The next export starts where the last one was saved.
    seams.answer = juce::File();
    EXPECT_FALSE (seams.run (record));
    // The chooser now opens in the folder Settings remembered from the previous save, with the
    // record's title as the name.
    EXPECT_EQ (seams.initialFile, temp["out/Podcast 3"]);
    EXPECT_EQ (seams.polling, (std::vector<bool> { false, true, false, true }));
    EXPECT_TRUE (seams.errors.isEmpty());
}

// A failed export is told in the error box, with why when the user can do something about it.
TEST (RecordingDownload, FailureShowsTheErrorBox)
{
    struct Case
    {
        const char* what;
        const char* answer;
        std::function<void (const juce::File& source)> spoil;
        juce::String error;
    };

    const Case cases[] {
        { "the recording has gone", "out/Lost.wav", [] (const juce::File& source) { source.deleteFile(); },
          "Error downloading podcast - the recording can no longer be reached. Was the card removed?" },
        { "the recording has grown since it was listed", "out/Grown.wav",
          [] (const juce::File& source) { juce::FileOutputStream (source).writeRepeatedByte (0, 600); },
          "Error downloading podcast - the recording on the card has changed since it was listed." },
        // The card bound at another folder, where its driver gives the name another inode: the same
        // file, told by what it holds.
        { "the tracks would take the recording's name", "bound/podcast_0001.wav",
          [] (const juce::File& source)
          {
              namespace fs = std::filesystem;
              const auto from = fs::path (source.getFullPathName().toStdString());
              const auto to = from.parent_path().parent_path() / "bound" / "podcast_0001.wav";
              std::error_code error;
              fs::create_directories (to.parent_path(), error);
              fs::copy_file (from, to, error);
              // The copy gets the source's modification time, so it matches by size, time and
              // content even though its inode differs.
              fs::last_write_time (to, fs::last_write_time (from), error);
              ASSERT_FALSE (error);
          },
          "Error downloading podcast - the track files would replace the recording itself. Choose another name or folder." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        fixtures::RecordingSpec spec;
        spec.dataSizeExtra = 6000;
        const auto record = writeRecording (temp["card/REC0001A.WAV"], spec);
        // The record was read before this damage, so it still describes the file as it was when
        // listed.
        c.spoil (temp["card/REC0001A.WAV"]);

        Seams seams;
        temp["out"].createDirectory();
        seams.answer = temp[c.answer];
        EXPECT_FALSE (seams.run (record));
        EXPECT_EQ (seams.errors, juce::StringArray (c.error));
        EXPECT_EQ (seams.polling, (std::vector<bool> { false, true }));
        // Checked for every case: no track file is left behind when the export fails.
        EXPECT_EQ (countWavs (temp["out"]), 0);
    }
}

TEST (RecordingDownload, CancelDeletesEveryCreatedFile)
{
    TempFolder temp;
    fixtures::RecordingSpec spec;
    spec.channels = 14;
    // 1.5 million frames keep the copy running long enough for the queued Escape to land
    // mid-export.
    spec.frames = 1'500'000;
    const auto record = writeRecording (temp["card/REC0001A.WAV"], spec);

    Seams seams;
    temp["out"].createDirectory();
    // A file the export did not create, which the cancel clean-up must leave in place.
    temp["out/Keep.txt"].replaceWithText ("not ours");
    seams.answer = temp["out/Long.wav"];

    auto active = std::make_shared<bool> (true);
    cancelOnceTracksAppear (temp["out"], active);
    EXPECT_FALSE (seams.run (record));
    EXPECT_FALSE (*active) << "the export ended before it could be cancelled";
    *active = false;
    EXPECT_TRUE (seams.errors.isEmpty());
    EXPECT_EQ (seams.polling, (std::vector<bool> { false, true }));
    EXPECT_EQ (countWavs (temp["out"]), 0);
    EXPECT_TRUE (temp["out/Keep.txt"].existsAsFile());
}

TEST (RecordingDownload, ThreadResultAndCleanUp)
{
    TempFolder temp;
    const auto record = writeRecording (temp["card/REC0001A.WAV"], fixtures::RecordingSpec {});
    temp["out"].createDirectory();

    // "Direct" becomes both the output file's name and the progress window's title, as the checks
    // below expect.
    AudioUtils::DeinterleavePodcastThread thread (temp["out"], record, "Direct");
    EXPECT_TRUE (thread.runThread());
    EXPECT_TRUE (thread.getResult());
    EXPECT_TRUE (temp["out/Direct.wav"].existsAsFile());
    ASSERT_NE (ProgressComponent::getSharedWindow(), nullptr);
    EXPECT_EQ (ProgressComponent::getSharedWindow()->getTitleText(), "Direct");
    EXPECT_TRUE (ProgressComponent::getSharedWindow()->hasPicture());
}
