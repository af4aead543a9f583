// Gives the test process a temporary folder and a cache folder of its own, so the show folders and
// the sounds cache the tests make are theirs alone, and removes both at the end.

#include "ShowFixtures.h"

#include <cstdlib>

namespace showtest
{
namespace
{
juce::File root;

class ShowTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        auto pattern = juce::File ("/tmp").getChildFile ("vant-shows-XXXXXX").getFullPathName().toStdString();
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        root = juce::File (pattern);
        ASSERT_TRUE (root.getChildFile ("tmp").createDirectory());
        ::setenv ("TMPDIR", root.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CACHE_HOME", root.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { root.deleteRecursively(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new ShowTestEnvironment);
}

juce::File temporaryFolder()
{
    return root.getChildFile ("tmp");
}

juce::StringArray showFolders()
{
    juce::StringArray names;
    for (const auto& folder : temporaryFolder().findChildFiles (juce::File::findDirectories, false, "temp_*"))
        names.add (folder.getFileName());
    return names;
}

padtest::Bytes pcmPattern (std::size_t bytes, int seed)
{
    padtest::Bytes pcm (bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        pcm[i] = (std::uint8_t) ((i * (std::size_t) (seed + 3)) ^ (i >> 7) ^ (std::size_t) seed);
    return pcm;
}
} // namespace showtest
