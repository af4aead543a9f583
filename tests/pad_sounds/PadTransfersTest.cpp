// The message-thread entry points: batches of files onto the pads of a bank, downloads, the file
// choosers and the error boxes, against the simulated console watched by the DeviceManager.

#include "PadSoundFixtures.h"

#include "device/DeviceManager.h"
#include "device_model/ConsoleFixture.h"
#include "device_model/MessageLoop.h"
#include "device/PodcastComms.h"
#include "files/PadTransfers.h"
#include "files/ProgressComponent.h"
#include "files/Settings.h"
#include "files/TransferJingleToComputerThread.h"
#include "files/TransferJingleToHVXThread.h"
#include "files/VantAudioFormatManager.h"
#include "support/AstrayReplies.h"
#include "support/ProgressWindowActions.h"
#include "support/WatchedFifo.h"

#include <sys/stat.h>

using namespace padtest;
using devicetest::pumpUntil;
using namespace AudioUtils;
using testsupport::pressEscapeOnProgressWindow;
using testsupport::WhenThen;

namespace
{
/** Writes down the files the listeners are told of, as "name@pad". */
struct TransferListener : public PodcastComms::Listener
{
    void padSoundTransferred (const juce::File& file, int pad) override
    {
        transferred.add (file.getFileName() + "@" + juce::String (pad));

        if (onTransferred != nullptr)
            onTransferred();
    }

    juce::StringArray transferred;
    std::function<void()> onTransferred;
};

class PadTransfersTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        usePrivateBus();
        DeviceManager::getInstance()->startThread();
    }

    void SetUp() override
    {
        ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }, 20000));
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }, 20000));

        PadTransfers::Dialogs dialogs;
        dialogs.showError = [this] (const juce::String& message) { errors.add (message); };
        dialogs.chooseFilesToOpen = [this] (const juce::File& folder, const juce::String& patterns)
        {
            openFolder = folder;
            openPatterns = patterns;
            return filesToOpen;
        };
        dialogs.chooseFileToSave = [this] (const juce::File& initial)
        {
            saveInitial = initial;
            return fileToSave;
        };
        PadTransfers::setDialogs (dialogs);
        comms->addListener (&listener);
        console.clearCommandLog();
    }

    void TearDown() override
    {
        PadTransfers::setDialogs (PadTransfers::nativeDialogs());
        comms->removeListener (&listener);
        comms->waitUntilIdle();
        comms.reset();
        console.unplug();
    }

    bool transfer (const juce::StringArray& files, int startPad, int maxPads = 8)
    {
        return comms->transferFilesToPads (files, startPad, maxPads) == ConsoleOutcome::whole;
    }

    juce::String tone (const juce::String& name, double seconds = 0.2)
    {
        const auto file = scratch[name];
        writeWav (file, 48000, 1, (juce::int64) (48000 * seconds), sine (440, 48000));
        return file.getFullPathName();
    }

    int framesSent (int command) const
    {
        int n = 0;
        for (const auto& entry : console.commandLog())
            n += (! entry.isDataBlock && entry.command() == command) ? 1 : 0;
        return n;
    }

    sim::ConsoleSimulator console;
    std::unique_ptr<PodcastComms> comms = std::make_unique<PodcastComms>();
    ScratchFolder scratch;
    TransferListener listener;
    juce::StringArray& transferred = listener.transferred;
    juce::StringArray errors;
    juce::Array<juce::File> filesToOpen;
    juce::File fileToSave, openFolder, saveInitial;
    juce::String openPatterns;
};

TEST_F (PadTransfersTest, FilesFillTheRestOfTheBankOnly)
{
    // Bank 1, pad 6: the first file goes to pad 6, the second to pad 7, and the third is not sent.
    EXPECT_TRUE (transfer ({ tone ("one.wav"), tone ("two.wav"), tone ("three.wav") }, 14));
    EXPECT_EQ (transferred, juce::StringArray ({ "one.wav@14", "two.wav@15" }));
    EXPECT_EQ (console.pad (14).name, "one");
    EXPECT_EQ (console.pad (15).name, "two");
    EXPECT_EQ (console.pad (8).soundSize, 0u);
    EXPECT_EQ (framesSent (3), 2);
    EXPECT_TRUE (errors.isEmpty());

    // The free memory is read again after the first file (and not after the last one); the job
    // runs once the second upload lets go of the console, or before it starts.
    ASSERT_TRUE (comms->waitUntilIdle());
    const auto free = comms->getShowData().getFreeMemory();
    EXPECT_TRUE (free == sim::ConsoleSimulator::defaultCapacity - 19200u || free == sim::ConsoleSimulator::defaultCapacity - 38400u) << free;
    EXPECT_EQ (framesSent (8), 3);
}

TEST_F (PadTransfersTest, EntriesThatNameNoFileStillUseTheirPad)
{
    EXPECT_TRUE (transfer ({ "Not Found", scratch["missing.wav"].getFullPathName(), tone ("real.wav") }, 0));
    EXPECT_EQ (transferred, juce::StringArray ({ "real.wav@2" }));
    EXPECT_EQ (console.pad (2).name, "real");
    EXPECT_EQ (framesSent (3), 1);
}

TEST_F (PadTransfersTest, CorruptAndRefusedFilesAreToldAndTheNextGoesOn)
{
    // Text, a WAV file of 3000 channels (more than can be read), and one of 2.1 GHz.
    scratch["broken.wav"].replaceWithText ("not audio");
    const auto manyChannels = rawWav (48000, 3000, 16, 4), fast = rawWav (2100000000, 1, 16, 100);
    ASSERT_TRUE (scratch["many.wav"].replaceWithData (manyChannels.getData(), manyChannels.getSize()));
    ASSERT_TRUE (scratch["fast.wav"].replaceWithData (fast.getData(), fast.getSize()));

    EXPECT_TRUE (transfer ({ scratch["broken.wav"].getFullPathName(), scratch["many.wav"].getFullPathName(),
                             scratch["fast.wav"].getFullPathName(), tone ("good.wav") }, 16));
    EXPECT_EQ (errors, juce::StringArray ({ "Corrupt audio file", "Corrupt audio file",
                                            "\"fast.wav\" was not sent: it has a sample rate of 2100000000 Hz, "
                                            "more than the 768000 Hz that can be converted." }));
    EXPECT_EQ (transferred, juce::StringArray ({ "good.wav@19" }));
    EXPECT_EQ (console.pad (19).name, "good");
    EXPECT_EQ (framesSent (3), 1);
}

// A sound that is no plain file is told as a file that cannot be read, at once: a FIFO (the pads
// take files by their names), directly or through a link, is never waited on, and a folder is not
// passed over in silence. Each uses up its pad.
TEST_F (PadTransfersTest, ASoundThatIsNoPlainFileIsToldAsUnreadable)
{
    const testsupport::WatchedFifo fifo (scratch["pipe.wav"].getFullPathName().toStdString());
    ASSERT_TRUE (fifo.wasMade());
    ASSERT_TRUE (scratch["pipe.wav"].createSymbolicLink (scratch["link.wav"], true));
    ASSERT_TRUE (scratch["folder.wav"].createDirectory());

    EXPECT_TRUE (transfer ({ scratch["pipe.wav"].getFullPathName(), scratch["link.wav"].getFullPathName(),
                             scratch["folder.wav"].getFullPathName(), tone ("good.wav") }, 0));

    EXPECT_EQ (errors.joinIntoString ("\n"), "Corrupt audio file\nCorrupt audio file\nCorrupt audio file");
    EXPECT_EQ (transferred.joinIntoString ("\n"), "good.wav@3");
    EXPECT_EQ (framesSent (3), 1);
    EXPECT_FALSE (fifo.released());
}

TEST_F (PadTransfersTest, RunningOutOfMemoryStopsTheBatch)
{
    console.setFreeMemory (20000);   // one file of 19200 bytes fits
    EXPECT_TRUE (transfer ({ tone ("a.wav"), tone ("b.wav"), tone ("c.wav") }, 0));
    EXPECT_EQ (errors, juce::StringArray ({ "Not enough memory to transfer the file" }));
    EXPECT_EQ (transferred, juce::StringArray ({ "a.wav@0" }));
    EXPECT_EQ (framesSent (3), 1);
}

TEST_F (PadTransfersTest, AConsoleGoneStopsTheBatchWithOneMessage)
{
    const juce::StringArray files { tone ("a.wav"), tone ("b.wav"), tone ("c.wav") };
    const juce::StringArray gone { "The console is not connected: the transfer was stopped." };

    // Unplugged in the middle of the second file: the first one is on the console, and the batch
    // stops there instead of failing file by file.
    listener.onTransferred = [this] { console.unplugAtUploadBlock (3); };
    EXPECT_FALSE (transfer (files, 0));
    EXPECT_EQ (errors, gone);
    EXPECT_EQ (transferred, juce::StringArray ({ "a.wav@0" }));
    EXPECT_EQ (console.bulkBlocksReceived(), 10 + 4);

    // With no console at all no upload starts.
    ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }, 20000));
    errors.clear();
    listener.onTransferred = nullptr;
    EXPECT_FALSE (transfer (files, 0));
    EXPECT_EQ (errors, gone);
    EXPECT_EQ (transferred.size(), 1);
}

// A console that stays plugged in but stops answering: the batch waits out the reply time once
// (three tries of a memory query, or two block acknowledgements), not once per file or block.
TEST_F (PadTransfersTest, AConsoleThatStopsAnsweringBetweenFilesStopsTheBatchWithOneMessage)
{
    listener.onTransferred = [this] { console.setMuted (true); };
    EXPECT_FALSE (transfer ({ tone ("a.wav"), tone ("b.wav"), tone ("c.wav") }, 0));
    EXPECT_EQ (errors, juce::StringArray ({ "The console is not answering: the transfer was stopped." }));
    EXPECT_EQ (transferred, juce::StringArray ({ "a.wav@0" }));

    // Nothing queued during the batch (the free memory read again after the first file) reaches
    // the console once it answers again: only the first upload's own query did.
    console.setMuted (false);
    ASSERT_TRUE (comms->waitUntilIdle());
    EXPECT_EQ (framesSent (8), 1);
    EXPECT_EQ (framesSent (3), 1);
}

TEST_F (PadTransfersTest, AConsoleThatStopsAnsweringDuringAFileStopsTheBatchWithOneMessage)
{
    // A file of 141 blocks, cut off while the upload waits for a lost acknowledgement: it stops
    // after the next block, the second without acknowledgement.
    console.dropUploadAcknowledgement (5);
    WhenThen mute ([this] { return console.bulkBlocksReceived() > 5; }, [this] { console.setMuted (true); });
    EXPECT_FALSE (transfer ({ tone ("long.wav", 3), tone ("d.wav") }, 8));
    ASSERT_TRUE (mute.fired);
    EXPECT_EQ (errors, juce::StringArray ({ "The console is not answering: the transfer was stopped." }));
    EXPECT_TRUE (transferred.isEmpty());

    console.setMuted (false);
    ASSERT_TRUE (comms->waitUntilIdle());
    EXPECT_EQ (framesSent (3), 1);
    EXPECT_EQ (console.bulkBlocksReceived(), 6);
    EXPECT_EQ (console.pad (8).soundSize, 0u);
    EXPECT_EQ (console.pad (9).soundSize, 0u);
}

TEST_F (PadTransfersTest, CancelDuringTheSecondOfFourStopsTheBatch)
{
    // 141 blocks a file. The second upload then waits for a lost acknowledgement, and the user
    // cancels meanwhile: the wait ends at once.
    const juce::StringArray files { tone ("1.wav", 3), tone ("2.wav", 3), tone ("3.wav", 3), tone ("4.wav", 3) };

    juce::uint32 cancelledAt = 0;
    WhenThen cancel ([&] { return transferred.size() == 1 && console.bulkBlocksReceived() > 141 + 5; },
                     [&] { cancelledAt = juce::Time::getMillisecondCounter(); pressEscapeOnProgressWindow(); });

    listener.onTransferred = [this] { console.dropUploadAcknowledgement (5); };
    EXPECT_FALSE (transfer (files, 0));
    ASSERT_TRUE (cancel.fired);
    EXPECT_LT (juce::Time::getMillisecondCounter() - cancelledAt, 2500u) << "well short of the 5000 ms acknowledgement wait";
    EXPECT_EQ (transferred, juce::StringArray ({ "1.wav@0" }));
    EXPECT_EQ (framesSent (3), 2);
    EXPECT_EQ (console.pad (2).soundSize, 0u);
    EXPECT_EQ (console.pad (3).soundSize, 0u);
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (PadTransfersTest, TheUploadThreadRefusesAMissingFile)
{
    TransferJingleToHVXThread thread (scratch["nothing.wav"].getFullPathName(), 0,
                                      DeviceManager::getInstance()->getDevice(), comms->getShowData());
    EXPECT_TRUE (thread.runThread());
    EXPECT_EQ (thread.getResult(), 3);
    EXPECT_EQ (TransferJingleToHVXThread::padNameForFile ("C:\\Sounds\\Drum roll final.mp3"), "Drum roll fi");
    EXPECT_EQ (TransferJingleToHVXThread::padNameForFile ("/home/u/a.b.c.wav"), "a.b.c");
}

TEST_F (PadTransfersTest, DownloadCopiesAndNormalisesWhenTheConsoleAsks)
{
    // A missing target: nothing happens.
    EXPECT_TRUE (comms->downloadPadSound (scratch["absent.wav"], 3));
    EXPECT_TRUE (console.commandLog().empty());

    // A quiet sound marked for normalising comes back at 0.99 of full scale.
    Bytes pcm (9600 * 2);
    for (int i = 0; i < 9600; ++i)
    {
        const auto s = (std::int16_t) (8192 * std::sin (i * 0.05));
        pcm[(size_t) (2 * i)] = (std::uint8_t) (s & 0xFF);
        pcm[(size_t) (2 * i + 1)] = (std::uint8_t) ((std::uint16_t) s >> 8);
    }
    console.setPadSound (3, 1, pcm);
    auto pad = console.pad (3);
    pad.normalise = true;
    console.setPad (3, pad);

    const auto target = scratch["copy.wav"];
    target.create();
    EXPECT_TRUE (comms->downloadPadSound (target, 3));
    EXPECT_TRUE (errors.isEmpty());

    auto reader = VantAudioFormatManager::getInstance()->createReaderFor (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 9600);
    juce::Range<float> level;
    reader->readMaxLevels (0, 9600, &level, 1);
    EXPECT_NEAR (juce::jmax (-level.getStart(), level.getEnd()), 0.99f, 2.0f / 32768);
}

TEST_F (PadTransfersTest, CancelledDownloadEndsTheStreamAndLeavesNoFile)
{
    console.setPadSound (5, 2, Bytes (20 * 2048, 9));
    console.stallStreamAfter (3);
    const auto target = scratch["cancel.wav"];
    target.create();

    // A slow queue stands before the command that ends the stream: it is waited for behind the
    // progress window, not with the window frozen.
    juce::WaitableEvent queueDone;
    WhenThen cancel ([&] { return console.bulkBlocksSent() == 3; }, [&]
    {
        comms->addJob ([&] { queueDone.wait (10000); });
        pressEscapeOnProgressWindow();
    });
    WhenThen waitShown ([&]
    {
        auto* window = ProgressComponent::getSharedWindow();
        return cancel.fired && window != nullptr && window->isCurrentlyModal (false);
    }, [&] { queueDone.signal(); });

    EXPECT_FALSE (comms->downloadPadSound (target, 5));
    EXPECT_TRUE (waitShown.fired);
    EXPECT_EQ (framesSent (23), 1);
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (PadTransfersTest, FailedDownloadIsToldAndLeavesNoFile)
{
    // An empty pad, then a stream that stalls (the reply time-out passes).
    const auto target = scratch["fail.wav"];
    target.create();
    EXPECT_TRUE (comms->downloadPadSound (target, 6));
    EXPECT_FALSE (target.exists());

    console.setPadSound (6, 1, Bytes (10 * 2048, 3));
    console.stallStreamAfter (5);
    target.create();
    EXPECT_TRUE (comms->downloadPadSound (target, 6));
    EXPECT_EQ (errors, juce::StringArray ({ "Error downloading sound", "Error downloading sound" }));
    EXPECT_FALSE (target.exists());
}

TEST_F (PadTransfersTest, ChosenFilesGoToThePadAndThoseAfterIt)
{
    filesToOpen = { juce::File (tone ("x.wav")), juce::File (tone ("y.wav")) };
    const auto startFolder = Settings::getInstance()->getLastLoadPosition();
    comms->choosePadAudioFiles (22);

    EXPECT_EQ (openFolder, startFolder);
    EXPECT_EQ (openPatterns, VantAudioFormatManager::getInstance()->getWildcardForAllFormats());
    EXPECT_EQ (transferred, juce::StringArray ({ "x.wav@22", "y.wav@23" }));
    EXPECT_EQ (Settings::getInstance()->getLastLoadPosition(), scratch.get());

    // Nothing chosen: nothing sent.
    filesToOpen.clear();
    console.clearCommandLog();
    comms->choosePadAudioFiles (22);
    EXPECT_EQ (framesSent (3), 0);
}

TEST_F (PadTransfersTest, SaveAsOffersThePadNameAndReplacesTheChosenFile)
{
    const Bytes pcm (4000, 0x11);
    console.setPadSound (9, 1, pcm);
    comms->getShowData().setPadName (9, "Intro: A/B?");

    // An older file of the same name, kept private: the copy takes its place and stays private.
    fileToSave = scratch["chosen.wav"];
    fileToSave.replaceWithText ("an older file of the same name");
    ASSERT_EQ (::chmod (fileToSave.getFullPathName().toRawUTF8(), 0600), 0);
    comms->savePadSoundAs (9);

    EXPECT_EQ (saveInitial.getFileName(), "Intro_ A_B_.wav");
    const auto bytes = readBytes (fileToSave);
    ASSERT_EQ (bytes.size(), 44u + 4000u);
    EXPECT_TRUE (std::equal (pcm.begin(), pcm.end(), bytes.begin() + 44));
    struct stat info {};
    ASSERT_EQ (::stat (fileToSave.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (Settings::getInstance()->getLastSavePosition(), scratch.get());
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_TRUE (errors.isEmpty());
}

// The chosen file is replaced only by a complete copy.
TEST_F (PadTransfersTest, SaveAsKeepsTheOlderFileWhenTheDownloadFailsOrIsCancelled)
{
    console.setPadSound (9, 1, Bytes (20 * 2048, 0x22));
    fileToSave = scratch["kept.wav"];
    fileToSave.replaceWithText ("older");

    // The console goes away in the middle of the download.
    console.stallStreamAfter (3);
    WhenThen unplug ([&] { return console.bulkBlocksSent() == 3; }, [&] { console.unplug(); });
    comms->savePadSoundAs (9);

    EXPECT_TRUE (unplug.fired);
    EXPECT_EQ (errors, juce::StringArray ({ "The console was disconnected: the sound was not saved, and \"kept.wav\" was left as it was." }));
    EXPECT_EQ (fileToSave.loadFileAsString(), "older");
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // The user cancels it.
    ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }, 20000));
    ASSERT_TRUE (console.plug());
    ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }, 20000));
    console.stallStreamAfter (3);
    const auto sentBefore = console.bulkBlocksSent();
    WhenThen cancel ([&] { return console.bulkBlocksSent() == sentBefore + 3; }, pressEscapeOnProgressWindow);
    comms->savePadSoundAs (9);

    EXPECT_TRUE (cancel.fired);
    EXPECT_EQ (fileToSave.loadFileAsString(), "older");
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (PadTransfersTest, AnErrorBoxOfABatchIsStillShownAfterIt)
{
    auto dialogs = PadTransfers::getDialogs();
    dialogs.showError = PadTransfers::showErrorAfterTransfers;
    PadTransfers::setDialogs (dialogs);

    scratch["broken.wav"].replaceWithText ("not audio");
    EXPECT_TRUE (transfer ({ scratch["broken.wav"].getFullPathName(), tone ("after.wav") }, 0));

    const auto findBox = []() -> juce::AlertWindow*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (box->isVisible() && box->getDescription() == "Halvex Pro. Corrupt audio file")
                    return box;
        return nullptr;
    };

    ASSERT_TRUE (pumpUntil ([&] { return findBox() != nullptr; }, 3000));
    EXPECT_EQ (findBox()->getName(), "Halvex Pro");
    EXPECT_FALSE (ProgressComponent::getSharedWindow()->isVisible());

    findBox()->triggerButtonClick ("OK");
    pumpUntil ([&] { return findBox() == nullptr; }, 2000);
}
}

//==============================================================================
// One reply sent twice, after a stray report, or later than the reply wait, at a step of a
// download (the upload has a table of its own), and an upload cancelled midway: the copy is whole,
// and after the re-read of the resumed poll the model is the console's, and the poll writes nothing.
TEST_F (PadTransfersTest, OneReplyAstrayOrACancelLeavesTheModelInStep)
{
    const auto copy = scratch["copy.wav"];
    const auto pollAndCompare = [this] { testsupport::pollAndExpectModelInStep (*comms, console); };
    ASSERT_TRUE (transfer ({ tone ("first.wav") }, 0, 1));

    for (const auto& fault : testsupport::astrayReplies)
    {
        // The channel count, and the answer that starts the stream.
        for (int reply : { 2, 4 })
        {
            SCOPED_TRACE (std::string (fault.name) + " at reply " + std::to_string (reply));
            errors.clear();

            copy.create();
            console.faultReply (reply, fault.fault);
            EXPECT_TRUE (comms->downloadPadSound (copy, 0));
            EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
            EXPECT_EQ (copy.getSize(), 44 + (juce::int64) console.pad (0).soundSize);

            copy.deleteFile();
            pollAndCompare();
        }
    }

    // A long upload cancelled while its blocks are acknowledged.
    errors.clear();
    WhenThen cancel ([this] { return console.bulkBlocksReceived() >= 4; }, pressEscapeOnProgressWindow);
    EXPECT_FALSE (transfer ({ tone ("long.wav", 2.0) }, 2, 3));
    EXPECT_TRUE (cancel.fired);
    pollAndCompare();
}
