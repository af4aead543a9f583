#include "files/TransferJingleToComputerThread.h"

#include "CompanionData.h"
#include "device/MixdeckDevice.h"
#include "files/PadSoundDownload.h"
#include "files/TransferFileCleanUp.h"

namespace AudioUtils
{
TransferJingleToComputerThread::TransferJingleToComputerThread (const juce::File& target, const juce::String& title,
                                                                int padIndex, MixdeckDevice& deviceToUse)
    : ThreadWithProgress (title, juce::Desktop::getInstance().getComponent (0)),
      file (target),
      pad (padIndex),
      device (deviceToUse)
{
    setProgressPicture (juce::Drawable::createFromImageData (CompanionData::SaveSound_svg,
                                                             (size_t) CompanionData::SaveSound_svgSize));
    if (auto* cleanUp = TransferFileCleanUp::getInstance())
        cleanUp->clear();
}

TransferJingleToComputerThread::~TransferJingleToComputerThread()
{
    // The worker uses this object's members: it must have ended before they go.
    stopThread (-1);
}

void TransferJingleToComputerThread::run()
{
    setShowRemainingTime (true);
    setStatusMessage ({});

    const auto padIndex = (std::uint8_t) (pad & 0x3F);
    bool copied = false, normalise = false;

    // The sound is read again while a reply went astray during the read: a channel count, length
    // or normalise flag taken from another frame's reply would make a wrong copy.
    const bool clean = device.runClean ([&]
    {
        copied = device.getPadSize (padIndex) != 0 && readPadAudioToWav (device, file, *this, pad, progressFunction());
        normalise = copied && device.getPadNormalise (padIndex);
    }) != ConsoleOutcome::repliesAstray;

    copied = copied && clean;
    setProgress (0);

    if (copied && normalise)
    {
        setStatusMessage ("Finalising Audio");
        setShowRemainingTime (false);

        // A failed normalise leaves the downloaded file as it was, which is still a good copy.
        normaliseWavFile (file, *this, progressFunction());
    }

    // A partial or empty file must not look like a good copy.
    if (! copied)
        file.deleteFile();

    result = copied;
}

void TransferJingleToComputerThread::threadComplete (bool userPressedCancel)
{
    if (userPressedCancel && file.existsAsFile())
        file.deleteFile();
}
}
