/*
 * For as long as it lives, it listens to PodcastComms and renames each pad that receives a file's
 * sound after that file, without its extension and fitted by ConsoleName::fit.
 */
#include "ui/soundboard/FileNamedPads.h"

#include "device/ConsoleName.h"
#include "ui/soundboard/DroppedFiles.h"

FileNamedPads::FileNamedPads()
{
    PodcastComms::getInstance()->addListener (this);
}

FileNamedPads::~FileNamedPads()
{
    PodcastComms::getInstance()->removeListener (this);
}

void FileNamedPads::padSoundTransferred (const juce::File& file, int padIndex)
{
    PodcastComms::getInstance()->setPadName (padIndex, ConsoleName::fit (DroppedFiles::nameWithoutExtension (file.getFullPathName())));
}
