#pragma once

// A card for the recordings page: the sample card in a temporary folder, given as a volume together
// with the system root (which the scan must pass over) and a second, read-only volume that holds
// one older recording.

#include "recordings/SampleCard.h"
#include "recordings/TempFolder.h"

#include <juce_core/juce_core.h>

#include <string>

class FixtureCard
{
public:
    FixtureCard();
    ~FixtureCard();

    /** The card's podcast folder. */
    juce::File podcasts() const { return temp["card"].getChildFile ("VANT/PODCASTS"); }
    juce::File file (const juce::String& name) const { return podcasts().getChildFile (name); }

    /** The recording of the read-only volume. */
    juce::File lockedFile() const { return temp["locked"].getChildFile ("vant/Podcasts/LOCKED.wav"); }

    /** Whether the second volume refuses writing to this process (a read-only bind mount for the
        superuser, permissions for anyone else). */
    bool isLocked() const { return locked; }
    /** Whether the second volume is mounted read-only, as a write-protected card is. */
    bool isReadOnlyVolume() const { return mounted; }

    /** Writes one more recording onto the card. */
    void addRecording (const juce::String& name, const fixtures::RecordingSpec& spec) const;

private:
    TempFolder temp;
    bool mounted = false;
    bool locked = false;
    std::string previousVolumes;
    bool hadVolumes = false;
};
