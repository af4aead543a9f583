#pragma once

#include "engine/CFirmwareUpdater.h"
#include "engine/DeviceManagerListener.h"
#include "engine/HidDeviceThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** The updater's service for its three USB products. The pages choose a product (selectProduct),
    which starts a HID device thread that watches the product's two USB identities and tells the
    listeners on the message thread when it comes and goes; startUpdate runs one whole update on a
    thread of the same kind, whose progress, result and end the pages poll.

    state: 0 idle, 1 watching, 2 updating. */
class DeviceManager : public juce::DeletedAtShutdown,
                      public HidDeviceThreadListener,
                      private juce::AsyncUpdater
{
public:
    enum State
    {
        idle = 0,
        watching = 1,
        updating = 2
    };

    /** A manager of its own (tests) may say how its threads learn why an open failed. */
    explicit DeviceManager (HidDeviceThread::RefusalOfLastOpen refusalOfLastOpen = HidDeviceThread::platformRefusalOfLastOpen);
    ~DeviceManager() override;

    /** The process-wide manager, made on first use and deleted at shutdown; null after that. */
    static DeviceManager* getInstance();

    /** A new updater for the product of that name (a name of the product table), or null. */
    static std::unique_ptr<CFirmwareUpdater> createUpdater (const juce::String& productName);

    /** Watches the named product from now on; false for an unknown name, which changes nothing. */
    bool selectProduct (const juce::String& name);

    /** Runs one update of the chosen product on a new thread. */
    void startUpdate();

    /** Stops the thread (500 ms at most; every wait of the thread wakes on the request). */
    void stopHidThread();

    /** Stops an update whose product has not answered in its bootloader (it might never come), and
        tells so; false while no update runs, and once the product answered: that update runs on. */
    bool stopUpdateStillWaiting();

    void addListener (DeviceManagerListener* listener) { listeners.add (listener); }
    void removeListener (DeviceManagerListener* listener) { listeners.remove (listener); }

    int getState() const { return state; }
    juce::String getProductName() const { return productName; }
    bool hasHidThread() const { return thread != nullptr; }
    CFirmwareUpdater* getUpdater() const { return updater.get(); }
    int getProgress() const { return progress; }
    bool wasSuccessful() const { return success; }
    bool isDone() const { return done; }
    bool isConnected() const { return connected; }

    // HidDeviceThreadListener, called on the HID device thread.
    void updateFinished (bool success) override;
    void connectionChanged (bool connected) override;
    /** Passed on to the listeners, unless the product opened before the news was delivered. */
    void openRefused (const std::string& reason) override;

private:
    void handleAsyncUpdate() override;
    void startThread (HidDeviceThread::Mode mode);

    int state = idle;
    juce::String productName;
    std::unique_ptr<CFirmwareUpdater> updater;
    std::unique_ptr<HidDeviceThread> thread;
    const HidDeviceThread::RefusalOfLastOpen refusalOfLastOpen;
    std::atomic<int> progress { 0 };
    std::atomic<bool> success { false };
    std::atomic<bool> done { false };
    std::atomic<bool> connected { false };
    // Set by the update thread's last word: only that ends an update run.
    std::atomic<bool> runEnded { false };
    juce::ListenerList<DeviceManagerListener> listeners;
    // A refusal told by the thread and not yet delivered.
    juce::CriticalSection refusalLock;
    juce::String refusal;

    JUCE_DECLARE_NON_COPYABLE (DeviceManager)
};
