// Files dragged onto the pads and the page: which ones count, the drop hints, audio files sent to
// the pads of the bank, and show archives loaded with or without pausing the poll.

#include "SoundboardFixture.h"

#include "device/PollingTarget.h"
#include "files/PadTransfers.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace soundboardtest;

namespace
{
/** Stands in for the main component: writes down the poll's pauses and resumes. */
struct PollingRecorder : public PollingTarget
{
    void setPolling (bool on) override
    {
        const juce::ScopedLock lock (guard);
        calls.add (on);
    }

    bool isPolling() const override { return false; }

    juce::Array<bool> recorded() const
    {
        const juce::ScopedLock lock (guard);
        return calls;
    }

    juce::CriticalSection guard;
    juce::Array<bool> calls;
};

class SoundboardDrops : public ConnectedSoundboard
{
protected:
    void SetUp() override
    {
        ConnectedSoundboard::SetUp();
        comms->setMainComponent (&polling);
        page.showLoader = [this] (const juce::File& show)
        {
            loadedShows.add (show.getFileName());
            pollingWhenLoading = polling.recorded();
            return true;
        };
    }

    void TearDown() override
    {
        comms->waitUntilIdle();
        comms->setMainComponent (nullptr);
        folder.deleteRecursively();
        ConnectedSoundboard::TearDown();
    }

    /** A short mono WAV file in the test's folder. */
    juce::String tone (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        folder.createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 4800);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.06f));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file.getFullPathName();
    }

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    juce::StringArray hints()
    {
        juce::StringArray shown;
        for (int i = 0; i < 8; ++i)
            shown.add (page.getPad (i).getDropHint());
        return shown;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vant-drops-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    PollingRecorder polling;
    juce::StringArray loadedShows;
    juce::Array<bool> pollingWhenLoading;
};
}

TEST_F (SoundboardDrops, PadsTakeAudioFilesAndShowsWhateverTheLetterCase)
{
    page.deviceDataChanged (true);
    auto& pad = page.getPad (0);

    struct Case
    {
        juce::StringArray dragged, accepted;
    };

    const Case cases[] {
        { { path ("notes.txt"), path ("song.wav") }, { path ("song.wav") } },
        { { path ("SONG.WAV"), path ("Take.Aiff"), path ("mix.flac") }, { path ("SONG.WAV"), path ("Take.Aiff"), path ("mix.flac") } },
        { { path ("Evening.HVXSHOW") }, { path ("Evening.HVXSHOW") } },
        { { path ("README"), path ("wav"), path ("archive.zip") }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dragged.joinIntoString (", "));
        EXPECT_EQ (pad.getAcceptedFiles (c.dragged), c.accepted);
        EXPECT_EQ (pad.isInterestedInFileDrag (c.dragged), ! c.accepted.isEmpty());
    }

    // Not while a dialog is open, nor without a console.
    juce::Component modal;
    modal.enterModalState (false);
    EXPECT_FALSE (pad.isInterestedInFileDrag ({ path ("song.wav") }));
    EXPECT_FALSE (page.isInterestedInFileDrag ({ path ("show.hvxshow") }));
    modal.exitModalState (0);
    apptest::pumpFor (20);

    page.deviceDataChanged (false);
    EXPECT_FALSE (pad.isInterestedInFileDrag ({ path ("song.wav") }));
}

TEST_F (SoundboardDrops, ThreeAudioFilesOnPadSixReachPadsSixAndSevenOnly)
{
    currentBank = 1;
    page.deviceDataChanged (true);
    auto& pad = page.getPad (6);
    const juce::StringArray files { tone ("one.wav"), tone ("TWO.WAV"), tone ("three.wav") };

    pad.fileDragEnter (files, 10, 10);
    EXPECT_EQ (hints(), juce::StringArray ({ "", "", "", "", "", "", "one", "TWO" }));
    EXPECT_FALSE (page.getPad (6).getLoadButton().isVisible());

    pad.fileDragExit (files);
    EXPECT_EQ (hints(), juce::StringArray ({ "", "", "", "", "", "", "", "" }));

    pad.fileDragEnter (files, 10, 10);
    pad.filesDropped (files, 10, 10);

    EXPECT_EQ (console.pad (14).name, "one");
    EXPECT_EQ (console.pad (15).name, "TWO");
    EXPECT_EQ (console.pad (8).soundSize, 0u);
    EXPECT_EQ (console.pad (6).soundSize, 0u);
    EXPECT_EQ (framesAfterJobs (3), 2);

    // The poll was paused for the transfer and resumed after it.
    EXPECT_EQ (polling.recorded(), juce::Array<bool> ({ false, true }));
    EXPECT_TRUE (loadedShows.isEmpty());
}

TEST_F (SoundboardDrops, DroppedFilesNameThePadsAsATypedNameWould)
{
    page.deviceDataChanged (true);
    comms->waitUntilIdle();
    const auto short8 = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xc3\xa9t\xc3\xa9");
    const auto long8 = juce::String::fromUTF8 ("\xc3\xbc" "berlange Bank Nummer Eins");
    const auto longKept = juce::String::fromUTF8 ("\xc3\xbc" "berlange Bank ");
    const juce::StringArray files { tone (short8 + ".wav"), tone (long8 + ".wav") };

    // The hint, the console and the model hold the same name: 16 bytes, whole characters.
    page.getPad (0).fileDragEnter (files, 10, 10);
    const auto shown = hints();
    EXPECT_EQ (shown[0], short8);
    EXPECT_EQ (shown[1], longKept);
    EXPECT_EQ (shown[2], juce::String());
    page.getPad (0).filesDropped (files, 10, 10);
    comms->waitUntilIdle();

    EXPECT_EQ (console.pad (0).name, short8.toStdString());
    EXPECT_EQ (console.pad (1).name, longKept.toStdString());
    EXPECT_EQ (comms->getShowData().getPad (0).name, short8);
    EXPECT_EQ (comms->getShowData().getPad (1).name, longKept);
}

TEST_F (SoundboardDrops, AShowOnAPadIsLoadedWithThePollPausedAndOnThePageWithoutPause)
{
    page.deviceDataChanged (true);
    auto& pad = page.getPad (2);
    const juce::StringArray show { path ("Evening.hvxshow") };

    // No hints for a show.
    pad.fileDragEnter (show, 10, 10);
    EXPECT_EQ (hints(), juce::StringArray ({ "", "", "", "", "", "", "", "" }));

    pad.filesDropped (show, 10, 10);
    EXPECT_EQ (loadedShows, juce::StringArray ({ "Evening.hvxshow" }));
    EXPECT_EQ (pollingWhenLoading, juce::Array<bool> ({ false }));
    comms->waitUntilIdle();
    EXPECT_EQ (polling.recorded(), juce::Array<bool> ({ false, true }));
    EXPECT_EQ (apptest::countFrames (console, 3), 0);

    // On the page outside the pads: one show is taken, in any letter case, without pausing.
    struct Case
    {
        juce::StringArray dropped;
        bool taken;
    };

    const Case cases[] {
        { { path ("Morning.hvxshow") }, true },
        { { path ("LOUD.HVXSHOW") }, true },
        { { path ("a.hvxshow"), path ("b.hvxshow") }, false },
        { { path ("song.wav") }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dropped.joinIntoString (", "));
        loadedShows.clear();
        EXPECT_EQ (page.isInterestedInFileDrag (c.dropped), c.taken);
        page.filesDropped (c.dropped, 5, 600);
        EXPECT_EQ (loadedShows.size(), c.taken ? 1 : 0);
    }

    comms->waitUntilIdle();
    EXPECT_EQ (polling.recorded(), juce::Array<bool> ({ false, true }));
}

//==============================================================================
// A console that stays plugged in but stops answering: the drop waits out the 5 s bound of
// waitForPendingJobs.
namespace
{
class SilentConsoleSoundboardDrops : public SoundboardDrops
{
protected:
    void SetUp() override
    {
        SoundboardDrops::SetUp();
        auto dialogs = AudioUtils::PadTransfers::nativeDialogs();
        dialogs.showError = [this] (const juce::String& message) { errors.add (message); };
        AudioUtils::PadTransfers::setDialogs (dialogs);
    }

    void TearDown() override
    {
        AudioUtils::PadTransfers::setDialogs (AudioUtils::PadTransfers::nativeDialogs());
        SoundboardDrops::TearDown();
    }

    juce::StringArray errors;
};
} // namespace

TEST_F (SilentConsoleSoundboardDrops, FilesDroppedBehindAnUnansweredJobAreNotSent)
{
    // Muted first: the page's own job (the bank's default name) must not reach the console
    // before it, whichever thread runs first.
    ASSERT_TRUE (console.applyFaultSpec ("mute"));
    page.deviceDataChanged (true);
    comms->requestPadName (0);

    page.getPad (2).filesDropped ({ tone ("late.wav") }, 10, 10);

    EXPECT_EQ (errors, juce::StringArray ({ "The console is not answering: the dropped files were not sent." }));
    EXPECT_EQ (console.handleCommand ("unmute"), std::optional<juce::String> ("ok"));
    EXPECT_EQ (framesAfterJobs (3), 0);
    EXPECT_TRUE (console.commandLog().empty());

    // The pause, queued behind the job given up on, went with it; the poll runs again.
    EXPECT_EQ (polling.recorded(), juce::Array<bool> ({ true }));
}
