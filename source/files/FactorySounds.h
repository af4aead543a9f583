#pragma once

#include <array>
#include <cstddef>

/** The eight sounds the console ships with, compiled into the program, and the commands that empty
    pads: the two console-wide ones of the File menu and the pad editor's. They run on the message
    thread and hand their console work to the PodcastComms job queue. */

struct FactorySound
{
    const char* stem;       // file name without the ".mp3"
    const char* padName;
    const void* data;       // an MP3 file, beginning with its ID3 tag
    std::size_t size;
};

/** In pad order: pad 1 of the first bank first. */
const std::array<FactorySound, 8>& getFactorySounds();

/** Empties every bank of the console and puts the factory sounds, with their names, onto the eight
    pads of the first bank, whichever bank the soundboard shows; the soundboard then shows bank 0.
    The transfers run behind the progress window; the names are set even when memory ran out or
    the user cancelled. A console that goes quiet or away before it has taken everything is told
    of once, with what became of the restore; nothing more is sent to it. */
void restoreFactorySounds();

/** Erases every pad of one bank (0-7) with the poll paused around it; the full re-read that
    resuming the poll causes brings the model and the pages up to date. The clearing is waited
    for (behind the progress window if it takes more than a moment), and a console that goes quiet
    or away first is told of. */
void clearBank (int bank);

/** Erases one pad (a pad index) when the model holds a sound for it, as the pad editor's clear
    button does; a console that goes away or does not answer before the pad is cleared is told
    of. It does not wait for the console. */
void clearPad (int pad);
