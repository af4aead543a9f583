#pragma once

#include "engine/RadioDeviceManagerListener.h"
#include "engine/RadioHidDeviceThread.h"
#include "platform/FileHold.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>

/** The updater's service for the radio modules of the wireless system. It owns the radio-module
    stack's event thread, writes the two compiled-in radio images as update files into a private
    folder, receives the stack's hooks, and tells its listeners on the message thread when a module
    connects or goes, how far an update is and when it has finished.

    The images live in a folder of the user's own (mode 0700) under the temporary folder; the
    engine searches only there, and only there are update files left by an earlier run swept. */
class RadioDeviceManager : public juce::DeletedAtShutdown, private juce::Timer
{
public:
    RadioDeviceManager();
    ~RadioDeviceManager() override;

    /** The process-wide manager, made on first use (with the effects of its construction) and
        deleted at shutdown; null after that. */
    static RadioDeviceManager* getInstance();
    /** The manager if one exists; never makes one. */
    static RadioDeviceManager* getInstanceWithoutCreating();

    /** The folder the images are written to; made with mode 0700 when missing. An invalid file when
        no private folder can be had (another user's, or not a folder). */
    static juce::File imageFolder();

    /** Starts a new event thread unless one is running (a leftover one is deleted). */
    void startThread();
    /** Stops the thread (500 ms at most; deleted when it stopped) and the dispatch timer. */
    void stopThread();
    bool hasThread() const { return thread != nullptr; }

    /** When a module is connected: registers the image folder's "*.fwu" with the engine and enables
        it, which starts the module's update. */
    void startFirmwareUpdate();

    void addListener (RadioDeviceManagerListener* listener) { listeners.add (listener); }
    void removeListener (RadioDeviceManagerListener* listener) { listeners.remove (listener); }

    bool isConnected() const { return connected; }
    int getInstalledVersion() const { return installedVersion; }
    int getExpectedVersion() const { return expectedVersion; }
    /** True while any of the module's devices has an update pending or in progress. */
    bool isUpdating() const { return updating; }
    /** True while a device waits for or receives an image that has not been verified yet: the
        update has not ended, and stopping the stack would leave that device half written. */
    bool isDeviceBeingUpdated() const { return deviceBeingUpdated; }

    const juce::File& getFileA() const { return fileA; }
    const juce::File& getFileB() const { return fileB; }

    // The stack's hooks, installed by the event thread.
    void stackStateChanged (int state);
    void stackTimerChanged (int nextDue);
    void fwuComponentStatus (std::uint8_t status);
    void engineStatus (GfFwu& engine, const GfFwu::Device& device);
    void engineProgress (GfFwu& engine, const GfFwu::Device& device);
    void versionConfirmed (int version);

private:
    void timerCallback() override;
    void postConnectionChanged();
    void tellOutcome (GfFwu& engine);

    std::unique_ptr<RadioHidDeviceThread> thread;
    juce::ListenerList<RadioDeviceManagerListener> listeners;
    std::atomic<int> installedVersion { 0 };
    int expectedVersion = 0;
    std::atomic<bool> connected { false };
    std::atomic<bool> updating { false };
    std::atomic<bool> deviceBeingUpdated { false };
    juce::File fileA, fileB;
    platform::FileHold heldA, heldB;   // on the images while they are in use
    // This update's devices verified so far, those that failed (with the first reason each), and
    // whether its end was told.
    std::set<std::uint16_t> verifiedDevices;
    std::map<std::uint16_t, RadioUpdateFailure> failedDevices;
    bool outcomeTold = false;

    JUCE_DECLARE_NON_COPYABLE (RadioDeviceManager)
};
