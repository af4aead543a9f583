#include "RecordingFixtures.h"
#include "SampleCard.h"

#include <gtest/gtest.h>

// The committed sample card is what the generator writes: run vant-sample-card to renew it.
TEST (SampleCard, CommittedFilesAreTheGeneratorsOutput)
{
    for (const auto& file : fixtures::sampleCardFiles())
    {
        SCOPED_TRACE (file.name);
        EXPECT_EQ (fixtures::readFile (std::string (VANT_SAMPLE_CARD) + "/VANT/PODCASTS/" + file.name),
                   fixtures::recordingBytes (file.spec));
    }
}
