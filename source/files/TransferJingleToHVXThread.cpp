/*
 * Runs one upload on the worker thread: the constructor titles the progress window after the file,
 * run checks the path and hands the file to sendAudioFileToPad, keeping its outcome in result and
 * any refusal text, and the destructor stops the thread first because run reads file, pad, device
 * and model.
 */
#include "files/TransferJingleToHVXThread.h"

#include "CompanionData.h"
#include "files/PadSoundUpload.h"

namespace AudioUtils
{
TransferJingleToHVXThread::TransferJingleToHVXThread (const juce::String& path, int padIndex, MixdeckDevice& deviceToUse,
                                                      ShowData& modelToUpdate)
    : ThreadWithProgress (padNameForFile (path), juce::Desktop::getInstance().getComponent (0)),
      result (uploadFailed),
      file (path),
      pad (padIndex),
      device (deviceToUse),
      model (modelToUpdate)
{
    setProgressPicture (juce::Drawable::createFromImageData (CompanionData::SendSound_svg,
                                                             (size_t) CompanionData::SendSound_svgSize));
}

TransferJingleToHVXThread::~TransferJingleToHVXThread()
{
    // The worker uses this object's members: it must have ended before they go.
    stopThread (-1);
}

juce::String TransferJingleToHVXThread::padNameForFile (const juce::String& path)
{
    // The name comes from the file name itself, whatever the path's separators.
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const auto dot = fileName.lastIndexOfChar ('.');
    // For example "C:\Sounds\Applause Long.wav" gives "Applause Long", cut to "Applause Lon".
    return (dot >= 0 ? fileName.substring (0, dot) : fileName).substring (0, 12);
}

void TransferJingleToHVXThread::run()
{
    // An empty or relative path is never resolved against the working folder: the upload fails
    // before any progress is shown.
    if (file.isEmpty() || ! juce::File::isAbsolutePath (file) || ! juce::File (file).existsAsFile())
    {
        result = uploadFailed;
        return;
    }

    setShowRemainingTime (true);
    setStatusMessage ({});
    setProgress (0);

    result = sendAudioFileToPad (device, model, file, *this, pad, padNameForFile (file), progressFunction(), &refusal);
}
}
