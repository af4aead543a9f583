#pragma once

#include "files/LeftoverRecord.h"

#include <memory>
#include <vector>

/** A file written beside its target, hidden, that takes the target's place in one step once it is
    complete (platform::replaceFile: the target keeps its permissions; a target that is a
    symbolic link keeps it, and the file it leads to is replaced). Until then the target stays
    as it was; the file goes when this object goes, and a run that ends before leaves it to the next
    run's sweep (LeftoverRecord). */
class ReplacementFile
{
public:
    explicit ReplacementFile (const juce::File& target);

    /** Deletes the file (and the target's old file, after replaceAll). One that could not be
        deleted, or whose folder is no longer the one it was made in (a card pulled, its mount point
        left in its place), keeps its record, so that the next run's sweep deletes it. */
    ~ReplacementFile();

    /** The file to write, not yet made. */
    const juce::File& getFile() const noexcept;

    /** Puts the written file in the target's place; false leaves the target as it was. */
    bool replaceTarget();

    /** Whether a file could take target's place: what target leads to is a plain file or nothing,
        in a folder that can be written. */
    static bool canReplace (const juce::File& target);

    /** Puts every written file in its target's place, or none. Every target is checked first
        (canReplace); then each old file is kept aside while the new one takes its place, and if
        one fails, the old files are put back. The old files go when their ReplacementFile goes.
        False leaves every target as it was (unless putting one back failed as well). */
    static bool replaceAll (const std::vector<std::unique_ptr<ReplacementFile>>& files);

    ReplacementFile (const ReplacementFile&) = delete;
    ReplacementFile& operator= (const ReplacementFile&) = delete;

private:
    class Recorded;

    bool swapIn();
    void swapBack();

    juce::File target;
    std::unique_ptr<Recorded> written;

    // After swapIn: where the written file went, and the old file kept aside (none when the target
    // did not exist).
    juce::File place;
    std::unique_ptr<Recorded> original;
};
