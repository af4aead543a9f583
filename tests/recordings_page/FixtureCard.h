#pragma once

// A card for the recordings page: the sample card in a temporary folder, given as a volume together
// with the system root (which the scan must pass over) and a second, read-only volume that holds
// one older recording.

#include "recordings/SampleCard.h"
#include "recordings/TempFolder.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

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

    /** Puts another card in this one's place, at the same path: the sample card's files under their
        names, with the file name holding a recording of spec instead. */
    void swapInAnotherCard (const juce::String& name, const fixtures::RecordingSpec& spec);

    /** The sample card's first recording (PODCAST_0001.WAV) as another card holds it under the same
        name: newer and longer. */
    static fixtures::RecordingSpec otherFirstRecording();

    /** Mounts the card again over itself: the same files on a volume of another mount, as another
        card in the same reader. False where this process may not mount. */
    bool mountCardAgain();

    /** Mounts file over itself, read-only or writable: a read-only file cannot be written, and
        neither can be removed (it is in use as a mount point). False where this process may not
        mount. */
    bool mountFileOverItself (const juce::File& file, bool readOnly);

private:
    TempFolder temp;
    std::vector<std::string> mountsToUndo;   // last first
    int swaps = 0;
    bool mounted = false;
    bool locked = false;
    std::string previousVolumes;
    bool hadVolumes = false;
};
