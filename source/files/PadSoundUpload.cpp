#include "files/PadSoundUpload.h"

#include "device/HidTransport.h"
#include "device/MixdeckDevice.h"
#include "device/ShowData.h"
#include "device/SoundKey.h"
#include "files/PadSoundConverter.h"
#include "files/VantAudioFormatManager.h"

namespace AudioUtils
{
namespace
{
// The result of an upload whose step failed on the line's account: a console that does not answer
// ends the list of uploads; any other cause fails this one.
int failedOn (ConsoleOutcome line)
{
    return line == ConsoleOutcome::consoleSilent ? uploadUnanswered : uploadFailed;
}
}

int sendAudioFileToPad (MixdeckDevice& device, ShowData& model, const juce::String& path, juce::Thread& thread,
                        int pad, const juce::String& name, const std::function<void (float)>& progress,
                        juce::String* refusal)
{
    // The upload runs on its own thread, whose stop request is the cancel.
    const MixdeckDevice::ScopedLockUnlessStopping held (device);
    if (! held.isLocked())
        return uploadCancelled;
    const auto padIndex = (std::uint8_t) (pad & 0x3F);

    // A reply that went astray in the upload shows at the latest once the line has fallen quiet at
    // its end: the answers it may have spoiled are asked again then.
    const auto slipsAtStart = device.getSlips();

    std::unique_ptr<juce::AudioFormatReader> reader;

    if (auto* formats = VantAudioFormatManager::getInstance(); formats != nullptr && juce::File::isAbsolutePath (path))
        reader = formats->createReaderFor (juce::File (path));

    // A sound the converter cannot handle is refused before the console hears of it.
    if (const auto check = reader != nullptr ? PadSoundConverter::canConvert (*reader) : juce::Result::ok(); check.failed())
    {
        if (refusal != nullptr)
            *refusal = check.getErrorMessage();

        return uploadRefusedSound;
    }

    // Both are asked whether or not the file can be read; the present sound is freed by the new one.
    std::uint32_t freeBytes = 0, currentBytes = 0;
    bool memoryKnown = false;
    const auto readMemory = [&]
    {
        memoryKnown = device.getFreeMemory (freeBytes) && device.getPadSize (padIndex, currentBytes);
    };
    readMemory();

    if (! memoryKnown && device.getLineOutcome() == ConsoleOutcome::consoleSilent)
        return uploadUnanswered;

    if (reader == nullptr)
        return uploadCorruptFile;

    PadSoundConverter converter (*reader);
    jassert (converter.isValid());

    // Only the console's answer can say that its memory is short: without one (no console, or one
    // that does not answer) the transfer failed.
    if (! memoryKnown)
        return uploadFailed;

    const auto frames = converter.getNumFrames();
    const auto bytes = converter.getNumBytes();
    const auto fits = [&] { return (juce::int64) freeBytes + (juce::int64) currentBytes >= bytes; };

    // Only answers that end clean may refuse the sound.
    if (! fits())
    {
        if (device.confirmWhole (slipsAtStart, readMemory) == ConsoleOutcome::repliesAstray)
            return uploadFailed;

        if (! memoryKnown)
            return failedOn (device.getLineOutcome());
    }

    if (! fits())
        return uploadNotEnoughMemory;

    // The size fits the console's memory, so the frame count fits its 32-bit field.
    if (! device.beginPadUpload (padIndex, (std::uint8_t) converter.getNumChannels(), (std::uint32_t) frames, name))
        return failedOn (device.getLineOutcome());

    // Each block is sent, then the next one is made while the console takes this one in, and only
    // then is the console's acknowledgement awaited. One acknowledgement lost does not change the
    // result; two in a row mean that the console no longer answers, and each further block would
    // wait out the reply time again.
    MixdeckDevice::Block block, nextBlock;
    MixdeckDevice::Frame acknowledgement;
    int acknowledgementsMissed = 0;
    auto left = frames;
    int n = converter.readNextFrames();
    PadSoundConverter::fillBlock (converter.getBuffer(), n, block.data());

    while (n > 0)
    {
        if (! device.writeBulkReport (block.data()))
        {
            debugPrint ("Write failed");
            return uploadFailed;
        }

        const int nextN = converter.readNextFrames();

        if (nextN > 0)
            PadSoundConverter::fillBlock (converter.getBuffer(), nextN, nextBlock.data());

        acknowledgementsMissed = device.AwaitHidReport4 (acknowledgement.data()) ? 0 : acknowledgementsMissed + 1;

        left -= n;

        if (progress != nullptr)
            progress ((float) (100.0 - (double) left / (double) frames * 100.0));

        if (thread.threadShouldExit())
            return uploadCancelled;

        if (acknowledgementsMissed >= 2 && device.getLineOutcome() == ConsoleOutcome::consoleSilent)
            return uploadUnanswered;

        std::swap (block, nextBlock);
        n = nextN;
    }

    // The console was told more frames than it got and keeps nothing; the file is at fault.
    if (converter.hasFailed())
        return uploadCorruptFile;

    // Both answers count only when the line gave them: a console that went away or fell silent
    // answers 0, which would name no sound.
    std::uint32_t checksum = 0, size = 0;
    auto keyLine = ConsoleOutcome::whole;
    const auto readKey = [&]
    {
        checksum = device.getPadCrc (padIndex);
        keyLine = device.getLineOutcome();
        size = keyLine == ConsoleOutcome::whole ? device.getPadSize (padIndex) : 0;
        keyLine = keyLine == ConsoleOutcome::whole ? device.getLineOutcome() : keyLine;
    };
    readKey();

    // The key is read again until its answers end clean: a key taken from other frames' replies
    // would name another sound, and a size taken from one could call the sound lost. A console
    // that goes once the key was read whole leaves the key standing.
    if (keyLine == ConsoleOutcome::whole)
    {
        const auto confirmed = device.confirmWhole (slipsAtStart, readKey);

        if (confirmed == ConsoleOutcome::repliesAstray || confirmed == ConsoleOutcome::consoleSilent)
            keyLine = confirmed;
    }

    if (keyLine != ConsoleOutcome::whole)
        return failedOn (keyLine);

    model.setPadCrc (padIndex, makeSoundKey (checksum, size));

    // A console that took fewer bytes than were sent did not keep the sound.
    return (juce::int64) size < bytes ? uploadFailed : uploadSent;
}
}
