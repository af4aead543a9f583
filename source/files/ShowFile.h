#pragma once

#include <juce_core/juce_core.h>

/** Shows: archives of the console's whole pad content (bank names, pad properties, pad sounds and
    the console settings). All of these run on the message thread, hand their console work to the
    PodcastComms job queue, move pad sounds behind the progress window, and ask the user through
    ShowDialogs. The poll is paused while they run. */

/** Asks for a target file and saves the console's show into it. Pad sounds come from the sounds
    cache where it has them and are read back from the console otherwise. The target is replaced
    only by a complete archive; a cancelled read-back, or a console that does not answer, writes
    nothing. */
void saveShow();

/** Asks for a show file and loads it (see loadShow); false when the user chose none. */
bool loadShowDialog();

/** Replaces the console's pad content with the show in archive: names, styles, colours, bank
    names, sounds and the console settings. An archive that is not a whole, valid show changes
    nothing on the console and is reported to the user. Without a console the show is refused at
    once; a console that goes away or stops answering ends the load, and the one message says
    what the console got. Always true. */
bool loadShow (const juce::File& archive);
