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

/** The console's sound memory: all that the pads of one show can hold together. */
constexpr juce::int64 consoleSoundMemory = (juce::int64) 512 * 1024 * 1024;

/** Unpacks what the archive (a ZIP file read from the stream) holds of a show into folder,
    checking on the way everything that loading needs to be safe: every member's stored name is
    strict UTF-8 (isStrictUtf8) of at most 255 bytes, and the central directory at most 4 megabytes;
    no member's stored path is empty, absolute, leads upwards ("..") or is a symbolic link (looked
    at before anything is written); the contents member is at most 64 kilobytes and parses to an
    HVX_Show tree; the members unpacked fit in the free space of folder's volume, and none holds
    more than its recorded size (it is cut there and refuses the archive); every sound member
    present is one the converter takes (PadSoundConverter::canConvert, whose reason the failure
    gives). Only the contents member, the settings member (no further than the header and block
    that are sent of it) and the plain member names that the sound map names are unpacked. A show
    without a sound map, or whose map names members it does not hold, is a show all the same:
    those pads get no sound. On success contents holds the contents tree. The failure's message
    says what is wrong, for the user.

    What a sound member can rightly hold bounds what the folder ever takes (ShowSoundLimits): no
    sound member is unpacked past the end of the sound its own header declares, and the sounds
    must fit the console's sound memory, each of them and all together twice over, judged by what
    they become on the console. A member that holds more than it records is cut one byte past its
    record and refuses the archive as damaged. */
juce::Result unpack (juce::InputStream& archive, const juce::File& folder, juce::ValueTree& contents,
                     juce::int64 soundMemory = consoleSoundMemory);
}
