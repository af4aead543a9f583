// Reads whose replies never come: each failed exchange waits out three attempts of about
// 5 seconds, so these run in a test case of their own.

#include "ConsoleFixture.h"

using namespace devicetest;

TEST_F (ConsoleTest, AFailedSizeReadShowsThePadEmptyUntilTheNextRead)
{
    comms->getShowData().setPadJingleSize (5, 5000);
    comms->getShowData().setPadName (5, "Kept");

    console.dropReplies (3);
    comms->requestPadSize (5);
    comms->requestPadName (5);   // the console answers again: the name read succeeds
    drainAndDeliver();

    EXPECT_EQ (comms->getShowData().getPad (5).jingleSize, 0);
    EXPECT_EQ (comms->getShowData().getPad (5).name, "Pad 5");

    comms->requestPadSize (5);
    drainAndDeliver();
    EXPECT_EQ (comms->getShowData().getPad (5).jingleSize, 5000);
    EXPECT_TRUE (journal.isEmpty());
}
