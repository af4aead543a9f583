#pragma once

// Shared by the show tests: the scratch folders and audio files of the pad sound tests, and the
// private folders (ShowTestEnvironment) that stand for the system's temporary folder and the
// user's cache folder.

#include "pad_sounds/PadSoundFixtures.h"

#include <juce_data_structures/juce_data_structures.h>

namespace showtest
{
/** The process's temporary folder (TMPDIR) while the tests run. */
juce::File temporaryFolder();

/** The names of the show folders ("temp_*") now in the temporary folder. */
juce::StringArray showFolders();

/** Little-endian 16-bit PCM bytes that differ for every seed. */
padtest::Bytes pcmPattern (std::size_t bytes, int seed);
} // namespace showtest
