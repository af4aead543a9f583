// Restoring the factory sounds and clearing one bank, with the process's PodcastComms and
// DeviceManager against the simulated console, and a stand-in for the main component's poll.

#include "device_model/ConsoleFixture.h"
#include "device_model/MessageLoop.h"
#include "pad_sounds/PadSoundFixtures.h"

#include "device/CurrentBank.h"
#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/FactorySounds.h"
#include "files/PadTransfers.h"
#include "files/SoundsCache.h"
#include "files/VantAudioFormatManager.h"
#include "support/AstrayReplies.h"
#include "support/ProgressWindowActions.h"

#include <cstdlib>

using namespace padtest;
using devicetest::pumpUntil;
using namespace AudioUtils;

namespace
{
/** Stands in for the main component: notes each pause and resume with how many frames and data
    blocks had reached the console by then. */
class PollRecorder : public PollingTarget
{
public:
    explicit PollRecorder (const sim::ConsoleSimulator& c) : console (c) {}

    void setPolling (bool on) override
    {
        const std::lock_guard<std::mutex> lock (callsLock);
        calls.push_back ({ on, console.commandLog().size() });
        polling = on;
    }

    bool isPolling() const override { return polling; }

    struct Call
    {
        bool on;
        std::size_t logSize;
    };

    std::vector<Call> getCalls() const
    {
        const std::lock_guard<std::mutex> lock (callsLock);
        return calls;
    }

private:
    const sim::ConsoleSimulator& console;
    mutable std::mutex callsLock;
    std::vector<Call> calls;
    std::atomic<bool> polling { true };
};

class FactorySoundsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        usePrivateBus();
        DeviceManager::getInstance()->startThread();
    }

    void SetUp() override
    {
        // The sounds go through the temporary folder: give the test one of its own.
        const char* previous = std::getenv ("TMPDIR");
        previousTemp = previous != nullptr ? previous : "";
        ::setenv ("TMPDIR", temp.get().getFullPathName().toRawUTF8(), 1);

        ASSERT_TRUE (pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }, 20000));
        fillConsole();
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }, 20000));

        PadTransfers::Dialogs dialogs;
        dialogs.showError = [this] (const juce::String& message) { errors.add (message); };
        PadTransfers::setDialogs (dialogs);
        comms->setMainComponent (&poll);
        ASSERT_TRUE (comms->waitUntilIdle());
        console.clearCommandLog();
    }

    void TearDown() override
    {
        comms->waitUntilIdle();
        comms->setMainComponent (nullptr);
        PadTransfers::setDialogs (PadTransfers::nativeDialogs());
        console.unplug();
        currentBank = 0;

        if (previousTemp.isEmpty())
            ::unsetenv ("TMPDIR");
        else
            ::setenv ("TMPDIR", previousTemp.toRawUTF8(), 1);
    }

    /** A sound and a name on a few pads of several banks. */
    void fillConsole()
    {
        for (int pad : { 0, 5, 19, 27, 40, 63 })
        {
            console.setPadSound (pad, 1, Bytes (4096, (std::uint8_t) pad));
            auto p = console.pad (pad);
            p.name = "Old " + std::to_string (pad);
            console.setPad (pad, p);
        }
    }

    /** What each factory sound takes on the console: decoded and resampled to 48 kHz 16-bit. */
    static std::vector<std::uint32_t> expectedSizes()
    {
        std::vector<std::uint32_t> sizes;
        ScratchFolder folder;

        for (const auto& sound : getFactorySounds())
        {
            const auto file = folder[juce::String (sound.stem) + ".mp3"];
            file.replaceWithData (sound.data, sound.size);
            auto reader = VantAudioFormatManager::getInstance()->createReaderFor (file);
            EXPECT_NE (reader, nullptr) << sound.stem;

            if (reader == nullptr)
                return {};

            const auto channels = juce::jmin (2u, reader->numChannels);
            const auto frames = (std::uint32_t) ((double) reader->lengthInSamples * 48000.0 / reader->sampleRate);
            sizes.push_back (2 * channels * frames);
        }

        return sizes;
    }

    std::vector<int> frameIds (std::size_t from = 0, std::size_t to = SIZE_MAX) const
    {
        std::vector<int> ids;
        const auto log = console.commandLog();

        for (auto i = from; i < std::min (to, log.size()); ++i)
            if (! log[i].isDataBlock)
                ids.push_back (log[i].command());

        return ids;
    }

    ScratchFolder temp;
    juce::String previousTemp;
    sim::ConsoleSimulator console;
    PodcastComms* comms = PodcastComms::getInstance();
    PollRecorder poll { console };
    juce::StringArray errors;
};

TEST_F (FactorySoundsTest, EmbeddedSoundsAreMp3sWithAnId3TagThatTheFormatManagerReads)
{
    const auto sizes = expectedSizes();
    ASSERT_EQ (sizes.size(), 8u);

    for (size_t i = 0; i < 8; ++i)
    {
        const auto& sound = getFactorySounds()[i];
        ASSERT_GT (sound.size, 10u);
        EXPECT_EQ (std::string ((const char*) sound.data, 3), "ID3") << sound.stem;
        EXPECT_GT (sizes[i], 48000u) << sound.stem;   // at least half a second
    }
}

TEST_F (FactorySoundsTest, RestoreEmptiesTheConsoleAndFillsTheFirstBank)
{
    const auto sizes = expectedSizes();
    ASSERT_EQ (sizes.size(), 8u);

    // Left behind by someone else: a file and a link under the names the sounds go out as.
    const auto stale = temp["intro_outro.mp3"];
    stale.replaceWithText ("stale, from an earlier run");
    const auto victim = temp["victim.txt"];
    victim.replaceWithText ("not to be written");
    ASSERT_TRUE (victim.createSymbolicLink (temp["laughter.mp3"], true));

    // While the sounds go out, their folder is recorded for the sweep of a run after one killed now.
    const auto records = getSoundsCacheFolder().getSiblingFile ("Leftovers");
    juce::File soundsFolder;
    juce::StringArray recorded;
    testsupport::WhenThen whileSending (
        [&] { return temp.get().getNumberOfChildFiles (juce::File::findDirectories, "factory-sounds-*") > 0; },
        [&]
        {
            soundsFolder = temp.get().findChildFiles (juce::File::findDirectories, false, "factory-sounds-*").getFirst();
            for (const auto& record : records.findChildFiles (juce::File::findFiles, false, "*.record"))
                recorded.add (record.loadFileAsString());
        });

    currentBank = 3;
    restoreFactorySounds();
    ASSERT_TRUE (comms->waitUntilIdle());

    ASSERT_TRUE (whileSending.fired);
    EXPECT_TRUE (recorded.contains (soundsFolder.getFullPathName())) << recorded.joinIntoString (", ");
    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFiles, "*.record"), 0);

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");
    const char* names[] = { "Intro Outro", "Laughter", "Applause", "Sad Trombone", "Rim Shot", "Scary", "Crickets", "Harp" };

    for (int pad = 0; pad < 8; ++pad)
    {
        EXPECT_EQ (console.pad (pad).soundSize, sizes[(size_t) pad]) << pad;
        EXPECT_EQ (console.pad (pad).name, names[pad]) << pad;
        EXPECT_EQ (comms->getShowData().getPad (pad).name, names[pad]) << pad;
    }

    for (int pad = 8; pad < 64; ++pad)
    {
        EXPECT_EQ (console.pad (pad).soundSize, 0u) << pad;
        EXPECT_EQ (console.pad (pad).name, "") << pad;
    }

    // Every bank is cleared, last bank first, before the first sound goes out.
    const auto ids = frameIds();
    const auto firstUpload = std::find (ids.begin(), ids.end(), 3);
    EXPECT_EQ (std::count (ids.begin(), firstUpload, 19), 8);
    std::vector<int> cleared;
    for (const auto& entry : console.commandLog())
        if (! entry.isDataBlock && entry.command() == 19)
            cleared.push_back (entry.argument (0));
    EXPECT_EQ (cleared, (std::vector<int> { 7, 6, 5, 4, 3, 2, 1, 0 }));

    EXPECT_EQ ((int) currentBank, 0);
    const auto calls = poll.getCalls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_FALSE (calls[0].on);
    EXPECT_TRUE (calls[1].on);
    EXPECT_TRUE (poll.isPolling());

    // The others' files are untouched, and the sounds' own folder is gone.
    EXPECT_EQ (stale.loadFileAsString(), "stale, from an earlier run");
    EXPECT_EQ (victim.loadFileAsString(), "not to be written");
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST_F (FactorySoundsTest, NamesAreSetWhenMemoryRunsOutAfterThreeSounds)
{
    const auto sizes = expectedSizes();
    ASSERT_EQ (sizes.size(), 8u);
    console.setCapacity (sizes[0] + sizes[1] + sizes[2] + sizes[3] / 2);

    restoreFactorySounds();
    ASSERT_TRUE (comms->waitUntilIdle());

    EXPECT_EQ (errors, juce::StringArray ({ "Not enough memory to transfer the file" }));
    const auto ids = frameIds();
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 3), 3);
    const char* names[] = { "Intro Outro", "Laughter", "Applause", "Sad Trombone", "Rim Shot", "Scary", "Crickets", "Harp" };

    for (int pad = 0; pad < 8; ++pad)
    {
        EXPECT_EQ (console.pad (pad).soundSize, pad < 3 ? sizes[(size_t) pad] : 0u) << pad;
        EXPECT_EQ (console.pad (pad).name, names[pad]) << pad;
    }

    EXPECT_TRUE (poll.isPolling());
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (FactorySoundsTest, ASlowConsoleIsClearedWholeAndFilled)
{
    // Every reply 450 ms late while the banks are cleared (together far longer than one reply
    // wait), then at once again for the sounds.
    console.setReplyDelay (450);
    testsupport::WhenThen lift ([this]
    {
        const auto ids = frameIds();
        return std::count (ids.begin(), ids.end(), 19) == 8;
    }, [this] { console.setReplyDelay (0); });

    restoreFactorySounds();
    ASSERT_TRUE (comms->waitUntilIdle());

    EXPECT_TRUE (lift.fired);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    const auto ids = frameIds();
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 19), 8);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 3), 8);
    EXPECT_EQ (console.pad (7).name, "Harp");

    for (int pad = 8; pad < 64; ++pad)
        EXPECT_EQ (console.pad (pad).name, "") << pad;
}

TEST_F (FactorySoundsTest, ClearingTheShownBankSendsOnlyItsClearBetweenPauseAndResume)
{
    currentBank = 3;
    clearBank (currentBank);
    ASSERT_TRUE (comms->waitUntilIdle());

    const auto calls = poll.getCalls();
    ASSERT_EQ (calls.size(), 2u);
    ASSERT_FALSE (calls[0].on);
    ASSERT_TRUE (calls[1].on);

    const auto log = console.commandLog();
    ASSERT_EQ (calls[1].logSize - calls[0].logSize, 2u);   // the frame and its data block
    const auto& frame = log[calls[0].logSize];
    EXPECT_FALSE (frame.isDataBlock);
    EXPECT_EQ (frame.command(), 19);
    EXPECT_EQ (frame.argument (0), 3);
    EXPECT_TRUE (log[calls[0].logSize + 1].isDataBlock);

    EXPECT_EQ (console.pad (27).soundSize, 0u);
    EXPECT_EQ (console.pad (27).name, "");
    for (int pad : { 0, 5, 19, 40, 63 })
        EXPECT_EQ (console.pad (pad).name, "Old " + std::to_string (pad)) << pad;
}
}

//==============================================================================
// A console that stays plugged in but stops answering: the restore waits out a bound once, the
// 5 s of waitForPendingJobs or the console's reply time.
namespace
{
class SilentConsoleFactorySounds : public FactorySoundsTest
{
};
} // namespace

TEST_F (SilentConsoleFactorySounds, RestoreStopsWithOneMessageAfterTheClearing)
{
    ASSERT_TRUE (console.applyFaultSpec ("mute"));
    restoreFactorySounds();

    EXPECT_EQ (errors, juce::StringArray ({ "The console is not answering: the factory sounds were not restored, and its banks may have been cleared." }));

    // Once it answers again, neither the clearing given up on nor any sound or name reaches it.
    EXPECT_EQ (console.handleCommand ("unmute"), std::optional<juce::String> ("ok"));
    ASSERT_TRUE (comms->waitUntilIdle());
    EXPECT_TRUE (console.commandLog().empty());
    EXPECT_EQ (console.pad (0).name, "Old 0");
    const auto calls = poll.getCalls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_FALSE (calls[0].on);
    EXPECT_TRUE (calls[1].on);
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (SilentConsoleFactorySounds, ARestoreCutOffMidwayStopsWithOneMessageAndSetsNoNames)
{
    // The console stops answering during the first sound, while its upload waits for a lost
    // acknowledgement.
    console.dropUploadAcknowledgement (1);
    testsupport::WhenThen mute ([this] { return console.bulkBlocksReceived() >= 2; }, [this]
    {
        console.setMuted (true);
        console.clearCommandLog();
    });
    restoreFactorySounds();
    ASSERT_TRUE (mute.fired);

    EXPECT_EQ (errors, juce::StringArray ({ "The console is not answering: the transfer was stopped." }));

    // Once it answers again, no further sound or name reaches it.
    console.setMuted (false);
    ASSERT_TRUE (comms->waitUntilIdle());
    EXPECT_TRUE (console.commandLog().empty());
    EXPECT_EQ (console.pad (0).soundSize, 0u);
}

//==============================================================================
// One reply sent twice, after a stray report, or later than the reply wait, at a step of the
// restore: the restore is whole and told nothing, and after the re-read of the resumed poll the
// model is the console's, and the poll writes nothing.
TEST_F (FactorySoundsTest, OneReplyAstrayLeavesTheModelInStep)
{
    const char* names[] = { "Intro Outro", "Laughter", "Applause", "Sad Trombone", "Rim Shot", "Scary", "Crickets", "Harp" };

    // While the banks are cleared, and within the first sound.
    for (const auto& fault : testsupport::astrayReplies)
    {
        for (int reply : { 3, 41 })
        {
            SCOPED_TRACE (std::string (fault.name) + " at reply " + std::to_string (reply));
            errors.clear();

            console.faultReply (reply, fault.fault);
            restoreFactorySounds();
            ASSERT_TRUE (comms->waitUntilIdle());

            EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

            for (int pad = 0; pad < 8; ++pad)
                EXPECT_EQ (console.pad (pad).name, names[pad]) << pad;

            testsupport::pollAndExpectModelInStep (*comms, console);
        }
    }
}
