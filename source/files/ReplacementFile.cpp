#include "files/ReplacementFile.h"

#include "platform/FileReplace.h"

namespace
{
// Written beside the file a link leads to, so that the rename stays within its file system.
juce::File linkedFile (const juce::File& target)
{
    return juce::File (juce::String (platform::linkedFile (target.getFullPathName().toStdString()).string()));
}
}

ReplacementFile::ReplacementFile (const juce::File& target)
    : temporary (linkedFile (target), juce::TemporaryFile::useHiddenFile),
      record (temporary.getFile())
{
}

ReplacementFile::~ReplacementFile()
{
    // Gone before its record goes.
    temporary.deleteTemporaryFile();
}

bool ReplacementFile::replaceTarget()
{
    return platform::replaceFile (temporary.getTargetFile().getFullPathName().toStdString(),
                                  temporary.getFile().getFullPathName().toStdString());
}
