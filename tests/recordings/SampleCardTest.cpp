#include "RecordingFixtures.h"
#include "SampleCard.h"
#include "TempFolder.h"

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

// The generator takes an option for an option, never for the folder to write: "--help" tells its
// usage and an unknown option is refused, each writing nothing; a folder gets the card.
TEST (SampleCard, TheGeneratorAnswersHelpAndRefusesUnknownOptions)
{
    TempFolder temp;

    struct Case
    {
        const char* argument;
        unsigned exitCode;
        const char* output;
        const char* made;
    };

    const Case cases[] {
        { "--help", 0, "usage: vant-sample-card", nullptr },
        { "--frobnicate", 2, "unknown option: --frobnicate", nullptr },
        { "-x", 2, "unknown option: -x", nullptr },
        { "card", 0, "", "card/VANT/PODCASTS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argument);
        juce::ChildProcess tool;
        const auto script = "cd '" + temp.get().getFullPathName() + "' && '" + VANT_SAMPLE_CARD_TOOL + "' " + c.argument + " 2>&1";
        ASSERT_TRUE (tool.start (juce::StringArray { "/bin/sh", "-c", script }));
        const auto output = tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (30000));
        EXPECT_EQ (tool.getExitCode(), c.exitCode);
        EXPECT_TRUE (output.startsWith (c.output)) << output;

        const auto made = temp.get().findChildFiles (juce::File::findDirectories, false, "*");
        EXPECT_EQ (made.size(), c.made != nullptr ? 1 : 0);
        if (c.made != nullptr)
        {
            EXPECT_EQ (temp[c.made].getNumberOfChildFiles (juce::File::findFiles, "*.WAV"), (int) fixtures::sampleCardFiles().size());
        }
    }
}
