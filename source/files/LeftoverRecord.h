#pragma once

#include "platform/FileHold.h"

#include <juce_core/juce_core.h>

/** The program's temporaries (show folders and the factory sounds' folder, and files written beside
    their target before they take its place) can be large, and a run that crashes or is killed
    leaves them behind. Each is recorded, while it may exist, in a record file of the folder
    "Leftovers" beside the sounds cache, which the run holds (platform::FileHold) until the record
    goes. At start, sweepLeftovers() deletes the temporaries of the records that no running instance
    holds. */
class LeftoverRecord
{
public:
    /** Records temporary (a full path), before it is made (or, for a name only known once made,
        at once after). Without a records folder nothing is recorded, and a leftover of this run
        would stay. */
    explicit LeftoverRecord (const juce::File& temporary);

    /** Deletes the record (unless kept); the temporary must have gone already. */
    ~LeftoverRecord();

    /** Leaves the record when this object goes, for a temporary that could not be deleted or whose
        fate is unknown: the next run's sweep deletes it. */
    void keep() noexcept { kept = true; }

    LeftoverRecord (const LeftoverRecord&) = delete;
    LeftoverRecord& operator= (const LeftoverRecord&) = delete;

    /** Deletes the temporaries of earlier runs whose records nobody holds, with their records. Only
        what this program could have made is deleted: a folder "temp_" + hexadecimal digits or
        "factory-sounds-" + six characters directly in the system temporary folder, or a plain file
        named as the framework names a hidden file beside its target ("." + name + "_temp" +
        hexadecimal digits + extension); never a link, nor anything reached through a linked folder.
        A record that is not a plain file is removed without being opened. A record whose folder
        cannot be reached (its card is not in) is kept until it can. */
    static void sweepLeftovers();

private:
    juce::File record;
    platform::FileHold hold;
    bool kept = false;
};
