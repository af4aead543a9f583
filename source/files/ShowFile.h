#pragma once

#include <juce_core/juce_core.h>

/** Shows: archives of the console's whole pad content (bank names, pad properties, pad sounds and
    the console settings). All of these run on the message thread and hand their console work to
    the PodcastComms job queue. */

/** Replaces the console's pad content with the show in archive. */
bool loadShow (const juce::File& archive);
