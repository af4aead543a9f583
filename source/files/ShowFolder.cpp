#include "files/ShowFolder.h"

#include <cerrno>
#include <sys/stat.h>

ShowFolder::ShowFolder()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // mkdir fails on an existing name, so a folder someone else prepared is never taken over.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = temp.getChildFile ("temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        record = std::make_unique<LeftoverRecord> (candidate);

        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
        {
            folder = candidate;
            return;
        }

        const auto error = errno;
        record.reset();

        if (error != EEXIST)
            return;
    }
}

ShowFolder::~ShowFolder()
{
    if (exists())
        folder.deleteRecursively();
}
