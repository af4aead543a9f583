#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What the sound members of a show may rightly hold, from the sound memory of the console they
    are sent to. A sound is judged by what it becomes on the console: its frames, converted to
    48 kHz and at most two channels, as its header gives them. A sound in a richer format than the
    console's (a higher rate, more bits) takes far more room in its file than on the console. */
namespace ShowSoundLimits
{
/** What one sound member takes. */
struct Sound
{
    /** The bytes of the member that are unpacked: the whole member, or no further than the end of
        the sound its header declares (what follows, tags or stray bytes, is not needed to play it). */
    juce::int64 fileBytes = 0;

    /** The bytes its sound takes on the console, when its header says. */
    std::optional<juce::int64> padBytes;
};

/** The most of a member's start read to find where its sound lies: room for its header and tags. */
constexpr juce::int64 headerRoom = 1 << 20;

/** The sound of a member of recorded bytes, from its first bytes read from member. */
Sound measure (juce::InputStream& member, juce::int64 recorded);

/** Whether the sounds fit: each within soundMemory on the console, all of them together within
    twice soundMemory. A sound whose file is no larger than soundMemory and headerRoom, and sounds
    whose files together are no larger than twice soundMemory, fit as they always did. */
bool fit (const std::vector<Sound>& sounds, juce::int64 soundMemory);
}
