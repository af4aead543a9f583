#include "files/TransferFileCleanUp.h"

JUCE_IMPLEMENT_SINGLETON (TransferFileCleanUp)

TransferFileCleanUp::~TransferFileCleanUp()
{
    clearSingletonInstance();
}

void TransferFileCleanUp::deleteFiles()
{
    for (const auto& path : files)
    {
        // A relative text names no file of ours (and juce::File would reject it).
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if (file.existsAsFile())
            file.deleteFile();
    }

    files.clear();
}
