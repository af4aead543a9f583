#pragma once

#include "device/DeviceManagerListener.h"
#include "device/HidDeviceThread.h"
#include "device/HidDeviceThreadListener.h"
#include "device/MixdeckDevice.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** The process-wide owner of the console connection: the console's device object and the
    "HID Device Thread" that watches for it. Listeners hear of connection changes on the message
    thread, the last registered first, and once in the manager's life that the console is present
    but may not be opened (unless it has opened by the time the news is delivered). */
class DeviceManager : public juce::DeletedAtShutdown,
                      public HidDeviceThreadListener,
                      private juce::AsyncUpdater
{
public:
    static constexpr int stateIdle = 0;
    static constexpr int stateWatching = 1;

    /** Application code uses getInstance(); a manager of its own is for tests, which may say how its
        thread learns why an open failed. */
    explicit DeviceManager (HidDeviceThread::RefusalOfLastOpen refusalOfLastOpen = HidDeviceThread::platformRefusalOfLastOpen);
    ~DeviceManager() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED (DeviceManager, true)

    /** Message thread: (re)starts watching for the console. */
    void startThread();
    /** Message thread: stops the watch thread, waiting at most 500 ms. */
    void stopThread();

    void addListener (DeviceManagerListener* listener);
    void removeListener (DeviceManagerListener* listener);

    /** The presence the watch thread last reported. */
    bool isConnected() const noexcept { return connected; }

    /** Counts the connections the watch thread reported, so that a caller can tell the console it
        started with from one that was unplugged and plugged in again meanwhile. */
    juce::uint32 getConnectionNumber() const noexcept { return connectionNumber; }

    MixdeckDevice& getDevice() noexcept { return *device; }

    int getState() const noexcept { return state; }
    juce::String getDeviceName() const { return deviceName; }

    // HidDeviceThreadListener, called on the HID device thread.
    void updateFinished (bool succeeded) override;
    void connectionChanged (bool isConnected) override;
    void openRefused (const std::string& reason) override;

private:
    void handleAsyncUpdate() override;

    std::atomic<int> state { stateIdle };
    juce::String deviceName;
    std::unique_ptr<MixdeckDevice> device;
    std::unique_ptr<HidDeviceThread> thread;
    const HidDeviceThread::RefusalOfLastOpen refusalOfLastOpen;
    int progress = 0;
    std::atomic<bool> success { false };
    std::atomic<bool> connected { false };
    std::atomic<juce::uint32> connectionNumber { 0 };
    juce::ListenerList<DeviceManagerListener> listeners;
    // The HID device thread only needs to know whether anyone listens; it never touches the list.
    std::atomic<int> listenerCount { 0 };
    // A refusal told by the thread and not yet delivered; once passed on, no other is.
    juce::CriticalSection refusalLock;
    juce::String refusal;
    bool refusalPassedOn = false;

    JUCE_DECLARE_NON_COPYABLE (DeviceManager)
};
