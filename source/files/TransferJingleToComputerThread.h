#pragma once

#include "files/ThreadWithProgress.h"

#include <atomic>

class MixdeckDevice;

namespace AudioUtils
{
/** Copies one pad's sound into a WAV file behind the progress window (see readPadAudioToWav), and
    peak-normalises it when the console marks the sound for that ("Finalising Audio").

    A download that fails or is cancelled leaves no file behind. */
class TransferJingleToComputerThread : public ThreadWithProgress
{
public:
    /** Message thread. The target exists already (the caller creates it); title is the window's
        title. */
    TransferJingleToComputerThread (const juce::File& target, const juce::String& title, int pad, MixdeckDevice& device);
    ~TransferJingleToComputerThread() override;

    void run() override;

    /** Deletes the target when the user cancelled. */
    void threadComplete (bool userPressedCancel) override;

    /** Read after runThread: whether the sound was copied. */
    bool getResult() const noexcept { return result; }

private:
    std::atomic<bool> result { false };
    juce::File file;
    int pad;
    MixdeckDevice& device;

    JUCE_DECLARE_NON_COPYABLE (TransferJingleToComputerThread)
};
}
