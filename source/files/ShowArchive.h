#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The show archive (".hvxshow"): a ZIP file whose members are the files of a show folder: the
    contents member "show.hvxcontents", the console settings member "HVX.hvxsettings" when the
    console answered, and the pad sounds, each a plain file name at the top of the archive. */
namespace ShowArchive
{
/** Name of the console settings member. */
inline const juce::String settingsMemberName { "HVX.hvxsettings" };

/** Whether name can be a member of the show folder: a plain file name, not "", "." or "..", with
    no path separator. */
bool isPlainMemberName (const juce::String& name);

/** Packs every file under folder (deflate level 9, stored under its path relative to folder) into
    a temporary file beside target, and puts it in target's place only once it is complete. */
bool write (const juce::File& folder, const juce::File& target);

/** Unpacks the archive's members into folder and checks that they make a show: the contents
    member parses to an HVX_Show tree with its sound map and eight banks, and every member the map
    names is a plain member name, exists and reads as audio. Members whose stored path is empty,
    absolute, leads upwards ("..") or is a symbolic link refuse the whole archive before anything is
    written; members in sub-folders are not unpacked (nothing reads them). So is an archive whose
    members would not fit in the free space of folder's volume; a member holding more than its
    recorded size is cut there and refuses the archive. On success contents holds the contents
    tree. The failure's message says what is wrong, for the user. */
juce::Result unpack (juce::ZipFile& archive, const juce::File& folder, juce::ValueTree& contents);
}
