#pragma once

#include "files/LeftoverRecord.h"

/** A file written beside its target, hidden, that takes the target's place in one step once it is
    complete (platform::replaceFile: the target keeps its permissions; a target that is a
    symbolic link keeps it, and the file it leads to is replaced). Until then the target stays
    as it was; the file goes when this object goes, and a run that ends before leaves it to the next
    run's sweep (LeftoverRecord). */
class ReplacementFile
{
public:
    explicit ReplacementFile (const juce::File& target);
    ~ReplacementFile();

    /** The file to write, not yet made. */
    const juce::File& getFile() const noexcept { return temporary.getFile(); }

    /** Puts the written file in the target's place; false leaves the target as it was. */
    bool replaceTarget();

    ReplacementFile (const ReplacementFile&) = delete;
    ReplacementFile& operator= (const ReplacementFile&) = delete;

private:
    juce::TemporaryFile temporary;
    LeftoverRecord record;
};
