#pragma once

#include "device/PodcastComms.h"

/** While it lives, every pad that takes a sound from a file is named after that file (its name
    without the extension, as the console keeps it). The upload itself carries only 12 bytes of
    the name; this gives the pad the same name a typed one would get. */
class FileNamedPads : private PodcastComms::Listener
{
public:
    FileNamedPads();
    ~FileNamedPads() override;

private:
    void padSoundTransferred (const juce::File& file, int padIndex) override;

    JUCE_DECLARE_NON_COPYABLE (FileNamedPads)
};
