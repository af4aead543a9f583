#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class MixdeckDevice;

namespace AudioUtils
{
/** Reads a pad's sound into a 48 kHz 16-bit WAV file (written with CRiffFile): channel count
    (command 16), byte length N (command 9), then command 15 and the ceil (N / 2048) blocks the
    console streams on report 6. Each command takes the device lock for its own exchange only.

    True only when every block arrived and every write and the close succeeded; on any failure or
    on a stop request the file is closed and false returned (the caller removes it). progress
    receives the percentage done. Runs on a worker thread. */
bool readPadAudioToWav (MixdeckDevice& device, const juce::File& target, juce::Thread& thread, int pad,
                        const std::function<void (float)>& progress);

/** Results of normaliseWavFile. */
enum NormaliseResult
{
    normaliseDone = 0,        // normalised, or left as it was because it is silent
    normaliseCancelled = 2,   // stopped; the file is untouched
    normaliseFailed = 3       // unreadable, or the new file could not be written; the file is untouched
};

/** Scales the WAV file so that its largest absolute sample becomes 0.99 of full scale, keeping
    its rate, channels (at most two) and bits. The new file is written beside the original and
    replaces it only when complete; a silent file is left unchanged. */
int normaliseWavFile (const juce::File& wav, juce::Thread& thread, const std::function<void (float)>& progress);
}
