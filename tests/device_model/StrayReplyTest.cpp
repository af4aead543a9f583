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
