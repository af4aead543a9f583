// One reply astray (sent twice, after a stray report, past the reply wait, or never) at a point of
// a pad sound upload, against a console that answers at once or 5, 15 or 40 ms late: the pad
// holds the sound, the model holds its key, the user is told nothing, and nothing reaches the
// console that the upload does not write. Each case uploads once without faults first, to find
// the reply of its point and the writes.

#include "PadSoundFixtures.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "device/SoundKey.h"
#include "device_model/MessageLoop.h"
#include "files/PadTransfers.h"
#include "support/AstrayReplies.h"

using namespace padtest;
using devicetest::pumpUntil;
using testsupport::AstrayCase;
using testsupport::ReplyPoint;

namespace
{
class UploadWithAReplyAstray : public ::testing::TestWithParam<AstrayCase>
{
protected:
    static void SetUpTestSuite()
    {
        usePrivateBus();
        DeviceManager::getInstance()->startThread();
    }

    void SetUp() override
    {
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }, 20000));

        auto dialogs = AudioUtils::PadTransfers::nativeDialogs();
        dialogs.showError = [this] (const juce::String& message) { errors.add (message); };
        AudioUtils::PadTransfers::setDialogs (dialogs);
    }

    void TearDown() override
    {
        AudioUtils::PadTransfers::setDialogs (AudioUtils::PadTransfers::nativeDialogs());
        comms->waitUntilIdle();
        comms.reset();
        console.unplug();
    }

    /** The pad emptied on the console's side, then the file sent to it. */
    bool upload()
    {
        console.setPad (pad, {});
        return comms->transferFilesToPads ({ file.getFullPathName() }, pad, 8) == ConsoleOutcome::whole;
    }

    static constexpr int pad = 9;
    sim::ConsoleSimulator console;
    std::unique_ptr<PodcastComms> comms = std::make_unique<PodcastComms>();
    ScratchFolder scratch;
    juce::File file = scratch["Fanfare.wav"];
    juce::StringArray errors;
};

// The free memory asked first, a block, and the checksum read after the last block.
const std::vector<ReplyPoint> uploadPoints = {
    { "free_memory", 8, 1 },
    { "sound_block", -1, 3 },
    { "sound_checksum", 14, 1 },
};

TEST_P (UploadWithAReplyAstray, LeavesThePadHoldingTheSound)
{
    writeWav (file, 48000, 1, 9600, sine (440, 48000));

    const auto faultFree = testsupport::runFaultFreeThenAstray (console, GetParam(), [this]
    {
        EXPECT_TRUE (upload());
        EXPECT_TRUE (comms->waitUntilIdle());
    });

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (console.padSound (pad), wavData (file));
    EXPECT_EQ (console.pad (pad).name, "Fanfare");
    EXPECT_EQ (comms->getShowData().getPad (pad).crc, makeSoundKey (console.pad (pad).checksum, console.pad (pad).soundSize));
    EXPECT_TRUE (testsupport::writesAreAmong (console.commandLog(), faultFree));
}

INSTANTIATE_TEST_SUITE_P (Replies, UploadWithAReplyAstray, ::testing::ValuesIn (testsupport::astrayCases (uploadPoints)),
                          [] (const auto& info) { return testsupport::caseName (info.param); });
} // namespace
