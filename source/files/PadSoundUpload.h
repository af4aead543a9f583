#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class MixdeckDevice;
class ShowData;

namespace AudioUtils
{
/** Results of a pad sound upload. */
enum PadUploadResult
{
    uploadSent = 0,             // sound sent, sound key stored
    uploadNotEnoughMemory = 1,  // the console has not enough free memory; nothing was sent
    uploadCancelled = 2,        // the user cancelled
    uploadFailed = 3,           // the file is missing, the console is gone, or a block could not be written
    uploadCorruptFile = 4,      // no registered format reads the file, or a read of it failed part-way
    uploadRefusedSound = 5,     // a sound the converter cannot handle; nothing was sent
    uploadUnanswered = 6        // the console is plugged in but stopped answering
};

/** Sends one audio file to a pad of the console and stores the pad's new sound key in the model.

    The device lock is held for the whole upload (free memory, pad size, command 3, every block
    with its acknowledgement, checksum and size), so no other exchange comes between the blocks.
    Taking the lock, every exchange and every block gives up when the thread is asked to exit, and
    the stop request is looked at after each block. name is cut to 12 bytes at a character
    boundary. progress receives the percentage done. Runs on a worker thread.

    A sound the converter cannot handle (PadSoundConverter::canConvert) is refused before any
    command is sent; refusal then receives why, to follow the file's name.

    A console that lets a command go unanswered, or two blocks in a row unacknowledged, is not
    answering: the upload ends there (uploadUnanswered) instead of waiting out every block. */
int sendAudioFileToPad (MixdeckDevice& device, ShowData& model, const juce::String& path, juce::Thread& thread,
                        int pad, const juce::String& name, const std::function<void (float)>& progress,
                        juce::String* refusal = nullptr);
}
