#pragma once

#include "files/LeftoverRecord.h"

#include <memory>

/** The working folder of one show save or load: "temp_" and a random hexadecimal number in the
    system temporary folder, always made new (an existing folder of that name is never used) and
    readable by the user alone. It goes, with everything in it, when this object goes; a run that
    ends before leaves it to the next run's sweep (LeftoverRecord). */
class ShowFolder
{
public:
    ShowFolder();
    ~ShowFolder();

    /** False when no folder could be made. */
    bool exists() const { return folder != juce::File(); }
    const juce::File& get() const noexcept { return folder; }

    ShowFolder (const ShowFolder&) = delete;
    ShowFolder& operator= (const ShowFolder&) = delete;

private:
    juce::File folder;
    std::unique_ptr<LeftoverRecord> record;
};
