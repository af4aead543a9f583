#include "files/ReplacementFile.h"

#include "platform/FileReplace.h"

ReplacementFile::ReplacementFile (const juce::File& target)
    : temporary (target, juce::TemporaryFile::useHiddenFile),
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
