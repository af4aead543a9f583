#pragma once

#include "files/ThreadWithProgress.h"

#include <atomic>

class MixdeckDevice;
class ShowData;

namespace AudioUtils
{
/** Sends one audio file to one pad behind the progress window (see sendAudioFileToPad); the
    result is one of PadUploadResult. */
class TransferJingleToHVXThread : public ThreadWithProgress
{
public:
    /** Message thread. The window's title is the file's name without its extension, cut to 12
        characters. */
    TransferJingleToHVXThread (const juce::String& file, int pad, MixdeckDevice& device, ShowData& model);
    ~TransferJingleToHVXThread() override;

    void run() override;

    /** Read after runThread; uploadFailed until the run has set it. */
    int getResult() const noexcept { return result; }

    /** Read after runThread: for uploadRefusedSound, why, to follow the file's name. */
    const juce::String& getRefusal() const noexcept { return refusal; }

    /** The file's name without its extension, cut to 12 characters: the window's title and the
        name the console gets. */
    static juce::String padNameForFile (const juce::String& path);

private:
    std::atomic<int> result;
    juce::String refusal;
    juce::String file;
    int pad;
    MixdeckDevice& device;
    ShowData& model;

    JUCE_DECLARE_NON_COPYABLE (TransferJingleToHVXThread)
};
}
