#include "engine/RadioDeviceManager.h"

#include "engine/radio/GfRuntime.h"

#include "RadioImages.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
RadioDeviceManager* instance = nullptr;
bool instanceDeleted = false;

// The version of the compiled-in images.
constexpr int imageVersion = 0x116;

juce::File newImageName (const juce::File& folder)
{
    return folder.getNonexistentChildFile ("temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".fwu", false);
}

// Written beside the target first, so the engine never sees half an image. The hold returned (none
// on failure) stays on the image for as long as it lives: another updater running at the same time
// sweeps only the images that nobody holds.
platform::FileHold writeImage (const juce::File& target, const char* data, int size)
{
    if (target == juce::File())
        return {};

    juce::TemporaryFile temporary (target);
    auto held = platform::FileHold::createShared (temporary.getFile().getFullPathName().toStdString());
    if (! held.isHeld())
        return {};

    bool written = false;
    {
        juce::FileOutputStream out (temporary.getFile(), 8192);
        if (out.openedOk())
        {
            out.write (data, static_cast<std::size_t> (size));
            out.flush();
            written = out.getStatus().wasOk();
        }
    }
    if (written && temporary.overwriteTargetFileWithTemporary())
        return held;

    return {};
}

// An image of an earlier run is deleted; one that a running updater holds is left alone.
void deleteUnheldImage (const juce::File& file)
{
    if (platform::FileHold::takeAlone (file.getFullPathName().toStdString()).isHeld())
        file.deleteFile();
}

void deleteWithRetries (const juce::File& file)
{
    for (int attempt = 0; attempt < 5 && file.exists(); ++attempt)
    {
        if (file.deleteFile())
            return;
        juce::Thread::sleep (50);
    }
}

template <typename Call>
void postToListeners (Call call)
{
    juce::MessageManager::callAsync ([call] {
        if (auto* manager = RadioDeviceManager::getInstanceWithoutCreating())
            call (*manager);
    });
}
}

RadioDeviceManager::RadioDeviceManager()
{
    if (instance == nullptr)
        instance = this;

    const auto folder = imageFolder();
    if (folder != juce::File())
    {
        fileA = newImageName (folder);
        fileB = newImageName (folder);
        for (const auto& leftover : folder.findChildFiles (juce::File::findFiles, false, "*.fwu"))
            deleteUnheldImage (leftover);
    }

    heldA = writeImage (fileA, RadioImages::RadioImageA_fwu, RadioImages::RadioImageA_fwuSize);
    heldB = writeImage (fileB, RadioImages::RadioImageB_fwu, RadioImages::RadioImageB_fwuSize);
    expectedVersion = imageVersion;
}

RadioDeviceManager::~RadioDeviceManager()
{
    stopThread();
    deleteWithRetries (fileA);
    deleteWithRetries (fileB);
    heldA = {};
    heldB = {};
    thread = nullptr;

    if (instance == this)
    {
        instance = nullptr;
        instanceDeleted = true;
    }
}

RadioDeviceManager* RadioDeviceManager::getInstance()
{
    if (instance == nullptr && ! instanceDeleted)
        new RadioDeviceManager();
    return instance;
}

RadioDeviceManager* RadioDeviceManager::getInstanceWithoutCreating()
{
    return instance;
}

juce::File RadioDeviceManager::imageFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vant-radio-" + juce::String (static_cast<int> (::getuid())));
    const auto path = folder.getFullPathName().toRawUTF8();
    ::mkdir (path, 0700);

    // Only a real folder of this user's, which nobody else can read or change, will do.
    struct stat info {};
    if (::lstat (path, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return {};
    if ((info.st_mode & 0777) != 0700 && ::chmod (path, 0700) != 0)
        return {};
    return folder;
}

void RadioDeviceManager::startThread()
{
    if (thread != nullptr && thread->isThreadRunning())
        return;

    thread = nullptr;
    thread = std::make_unique<RadioHidDeviceThread> (*this);
    thread->startThread();
}

void RadioDeviceManager::stopThread()
{
    if (thread != nullptr && thread->stopThread (500))
        thread = nullptr;
    stopTimer();
}

void RadioDeviceManager::startFirmwareUpdate()
{
    if (! connected || thread == nullptr)
        return;

    std::lock_guard<std::recursive_mutex> guard (gfLock());
    verifiedDevices.clear();
    failedDevices.clear();
    outcomeTold = false;
    deviceBeingUpdated = false;
    auto& fwu = thread->getFwu();
    fwu.CmdRemovePath (nullptr);
    if (fileA != juce::File())
        fwu.CmdAddPath ((fileA.getParentDirectory().getFullPathName() + juce::File::getSeparatorString() + "*.fwu").toStdString());
    fwu.CmdEnable (1);
}

void RadioDeviceManager::timerCallback()
{
    gfDispatch();
}

void RadioDeviceManager::postConnectionChanged()
{
    postToListeners ([] (RadioDeviceManager& m) {
        m.listeners.call ([&m] (RadioDeviceManagerListener& l) { l.connectionChanged (m.connected); });
    });
}

//==============================================================================
void RadioDeviceManager::stackStateChanged (int state)
{
    if (state == gfStateWaiting)
    {
        connected = false;
        installedVersion = 0;
        postConnectionChanged();
    }
    else if (state == gfStateRunning)
        OrvUpdater::sendHardwareTestRequest();
}

void RadioDeviceManager::stackTimerChanged (int nextDue)
{
    if (nextDue < 0)
        stopTimer();
    else if (nextDue == 0)
        juce::MessageManager::callAsync ([] { gfDispatch(); });
    else
        startTimer (nextDue);
}

void RadioDeviceManager::fwuComponentStatus (std::uint8_t status)
{
    connected = status == RSS_SUCCESS;
}

void RadioDeviceManager::engineStatus (GfFwu& engine, const GfFwu::Device& device)
{
    // Any device still waiting for or receiving its update keeps the flag, not only the one that
    // changed last.
    bool any = false;
    engine.forEachDevice ([&any] (const GfFwu::Device& d) {
        any = any || d.status() == GfFwu::updatePending || d.status() == GfFwu::updateInProgress;
    });
    updating = any;

    switch (device.status())
    {
        case GfFwu::updatePending:
            // Wanted (again): the device's earlier end no longer counts.
            verifiedDevices.erase (device.deviceNr);
            failedDevices.erase (device.deviceNr);
            break;
        case GfFwu::noFilesFound:
        case GfFwu::noFilesMatching:
            failedDevices.emplace (device.deviceNr, RadioUpdateFailure::noMatchingFile);
            break;
        case GfFwu::blocked:
            failedDevices.emplace (device.deviceNr, RadioUpdateFailure::unusableFile);
            break;
        case GfFwu::noResponse:
            failedDevices.emplace (device.deviceNr, RadioUpdateFailure::noAnswer);
            break;
        default:
            break;
    }
    tellOutcome (engine);
}

void RadioDeviceManager::engineProgress (GfFwu& engine, const GfFwu::Device& device)
{
    // The record may be gone by the time the call runs: the percent goes with the call.
    const auto percent = device.percent;
    postToListeners ([percent] (RadioDeviceManager& m) {
        m.listeners.call ([percent] (RadioDeviceManagerListener& l) { l.progressChanged (percent); });
    });

    if (device.progressState == GfFwu::verifying && percent == 100)
    {
        verifiedDevices.insert (device.deviceNr);
        tellOutcome (engine);
    }
}

// The update ends once no device waits for or receives an image that was not verified yet: not
// at the first device done or failed, while the next one may still be written. It has failed when
// any device did not get its image.
void RadioDeviceManager::tellOutcome (GfFwu& engine)
{
    bool wanted = false;
    engine.forEachDevice ([this, &wanted] (const GfFwu::Device& d) {
        const bool waits = d.status() == GfFwu::updatePending || d.status() == GfFwu::updateInProgress;
        wanted = wanted || (waits && verifiedDevices.count (d.deviceNr) == 0);
    });
    deviceBeingUpdated = wanted;

    if (wanted)
    {
        outcomeTold = false;
        return;
    }
    if (outcomeTold || (failedDevices.empty() && verifiedDevices.empty()))
        return;

    outcomeTold = true;
    if (failedDevices.empty())
        postToListeners ([] (RadioDeviceManager& m) { m.listeners.call ([] (RadioDeviceManagerListener& l) { l.updateFinished(); }); });
    else
        postToListeners ([reason = failedDevices.begin()->second] (RadioDeviceManager& m) {
            m.listeners.call ([reason] (RadioDeviceManagerListener& l) { l.updateFailed (reason); });
        });
}

void RadioDeviceManager::versionConfirmed (int version)
{
    installedVersion = version;
    connected = true;
    postConnectionChanged();
}
