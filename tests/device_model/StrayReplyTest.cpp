// Replies that come twice, late, or after a stray report while the model is read: the one
// exchange such a reply races may be spoiled, never the ones after it, so the re-read that follows
// every long operation brings the model back in step with the console.

#include "ConsoleFixture.h"
#include "support/AstrayReplies.h"

using namespace devicetest;

namespace
{
// Replies of the full re-read: its first, one in the middle and its last.
const int faultedReplies[] = { 1, 231, 458 };

class StrayReplies : public ConsoleTest
{
protected:
    /** The write frames that reached the console since the log was cleared. */
    int writesSent() const
    {
        int writes = 0;

        for (const auto& entry : console.commandLog())
            writes += (! entry.isDataBlock && entry.mode() == 0) ? 1 : 0;

        return writes;
    }
};
} // namespace

TEST_F (StrayReplies, SpoilAtMostTheExchangeTheyRace)
{
    for (const auto& fault : testsupport::astrayReplies)
    {
        for (int reply : faultedReplies)
        {
            SCOPED_TRACE (std::string (fault.name) + " at reply " + std::to_string (reply));

            // The operation: the full re-read, with one reply faulted.
            console.faultReply (reply, fault.fault);
            comms->onConnectionChanged (true);
            drainAndDeliver();

            // The poll resumed after it re-reads everything once, with nothing faulted.
            comms->requestRefresh();
            comms->pollDevice();
            drainAndDeliver();

            testsupport::expectModelMatchesConsole (comms->getShowData(), console);
            EXPECT_EQ (comms->getShowData().getFreeMemory(), console.freeMemory());
            EXPECT_EQ (comms->getShowData().getLastBankIndex(), console.lastBankIndex());

            // The next command after the faulted operation is answered by its own reply.
            comms->getShowData().setPadName (9, "");
            comms->requestPadName (9);
            drainAndDeliver();
            EXPECT_EQ (comms->getShowData().getPad (9).name, "Pad 9");
            EXPECT_EQ (writesSent(), 0);

            console.clearCommandLog();
        }
    }
}

namespace
{
/** Copies the model at every data notification: what the pages were shown. */
class ShownModels : public PodcastComms::Listener
{
public:
    explicit ShownModels (PodcastComms& c) : comms (c) { comms.addListener (this); }
    ~ShownModels() override { comms.removeListener (this); }

    void deviceDataChanged (bool) override { shown.push_back (comms.getShowData()); }

    PodcastComms& comms;
    std::vector<ShowData> shown;
};
} // namespace

TEST_F (StrayReplies, ALateCopyIsNeverShownAndThePollAfterTheReadsAsksOnlyForChanges)
{
    // Replies of the poll's re-read: its first, a pad's, one in the middle and its last, whose copy
    // comes only after the reads ended. A copy taken for the next frame's reply shifts every later
    // read onto the reply before it, which shows only once the last frame's own reply arrives.
    for (int delay : { 5, 15 })
    {
        for (int reply : { 1, 57, 231, 458 })
        {
            SCOPED_TRACE ("console " + std::to_string (delay) + " ms late, copy of reply " + std::to_string (reply));
            ShownModels pages (*comms);
            console.setReplyDelay (delay);
            console.faultReply (reply, testsupport::lateDuplicate);
            comms->requestRefresh();
            comms->pollDevice();
            drainAndDeliver();

            ASSERT_FALSE (pages.shown.empty());
            for (const auto& model : pages.shown)
                testsupport::expectModelMatchesConsole (model, console);

            EXPECT_EQ (writesSent(), 0);

            // A slip made good by reading again leads to no further re-read.
            const std::vector<Exchange> plainPoll { { 13, 0 } };
            console.clearCommandLog();
            comms->pollDevice();
            drainAndDeliver();
            EXPECT_EQ (frames(), plainPoll);

            console.setReplyDelay (0);
            console.clearCommandLog();
        }
    }
}

TEST_F (StrayReplies, TheDefaultBankNameIsWrittenOnlyOnANameReadClean)
{
    // The reply before the name's read (pad 0's format, no sound: it reads as an empty name) comes
    // again while the name is awaited.
    console.setReplyDelay (15);
    console.faultReplyToFrame (16, 1, testsupport::lateDuplicate);
    comms->requestPadNormalise (0);
    comms->giveBankDefaultName (0, "Bank 1");
    drainAndDeliver();

    EXPECT_EQ (console.bankName (0), "Show 0");
    EXPECT_EQ (writesSent(), 0);
    EXPECT_EQ (comms->getShowData().getBankName (0), "Show 0");
}
