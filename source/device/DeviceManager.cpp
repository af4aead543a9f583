/*
 * Bridges the HID device thread to listeners on the message thread. The thread's callbacks only
 * store what they learn, in atomics or under refusalLock, and trigger an async update when anyone
 * listens. handleAsyncUpdate then, on the message thread, tells every listener the connection
 * state and at most one open refusal.
 */
#include "device/DeviceManager.h"

JUCE_IMPLEMENT_SINGLETON (DeviceManager)

DeviceManager::DeviceManager (HidDeviceThread::RefusalOfLastOpen refusal)
    : device (std::make_unique<MixdeckDevice>()),
      refusalOfLastOpen (std::move (refusal))
{
}

DeviceManager::~DeviceManager()
{
    // Stops the thread before dropping it and cancels any pending update, so no callback or
    // handleAsyncUpdate reaches a half-destroyed manager.
    stopThread();
    thread.reset();
    listeners.clear();
    listenerCount = 0;
    cancelPendingUpdate();
    clearSingletonInstance();
}

void DeviceManager::startThread()
{
    // Any earlier watch thread is stopped first, so only one thread ever drives the device.
    stopThread();
    state = stateWatching;
    thread = std::make_unique<HidDeviceThread> (*this, *device, &progress, refusalOfLastOpen);
    thread->startThread();
}

void DeviceManager::stopThread()
{
    if (thread == nullptr)
        return;

    // The thread cannot wait for itself to end.
    jassert (juce::Thread::getCurrentThreadId() != thread->getThreadId());

    // Only a thread that stopped within the timeout is destroyed and the name cleared; otherwise
    // the thread is kept.
    if (thread->stopThread (HidDeviceThread::stopTimeoutMs))
    {
        thread.reset();
        deviceName.clear();
    }
}

void DeviceManager::addListener (DeviceManagerListener* listener)
{
    // The contains check keeps a listener added twice from being counted twice, so listenerCount
    // stays equal to the list's size.
    if (! listeners.contains (listener))
    {
        listeners.add (listener);
        ++listenerCount;
    }
}

void DeviceManager::removeListener (DeviceManagerListener* listener)
{
    if (listeners.contains (listener))
    {
        listeners.remove (listener);
        --listenerCount;
    }
}

void DeviceManager::updateFinished (bool succeeded)
{
    success = succeeded;

    if (listenerCount > 0)
        triggerAsyncUpdate();
}

void DeviceManager::connectionChanged (bool isConnected)
{
    // The number rises before connected turns true: a session taken at connection 3 sees 4 after a
    // replug and is no longer current.
    if (isConnected)
        ++connectionNumber;

    connected = isConnected;

    if (listenerCount > 0)
        triggerAsyncUpdate();
}

void DeviceManager::openRefused (const std::string& reason)
{
    {
        const juce::ScopedLock held (refusalLock);
        // Once a refusal has been delivered, later ones are dropped.
        if (refusalPassedOn)
            return;

        refusal = juce::String (reason);
    }

    if (listenerCount > 0)
        triggerAsyncUpdate();
}

void DeviceManager::handleAsyncUpdate()
{
    if (state == stateWatching)
    {
        // juce::ListenerList calls the last registered listener first and copes with a listener
        // that removes itself during the call.
        const auto name = deviceName;
        const bool isConnected = connected;
        listeners.call ([&] (DeviceManagerListener& l) { l.deviceConnectionChanged (name, isConnected); });

        // A console that has opened since the refusal was told makes it old news.
        juce::String reason;
        {
            const juce::ScopedLock held (refusalLock);
            if (! refusalPassedOn && refusal.isNotEmpty() && ! isConnected)
            {
                reason = refusal;
                refusalPassedOn = true;
            }
            // Cleared even when not delivered, so a refusal made stale by a successful open is
            // never told later.
            refusal.clear();
        }

        if (reason.isNotEmpty())
            listeners.call ([&] (DeviceManagerListener& l) { l.deviceOpenRefused (reason); });
    }
    else
    {
        stopThread();
    }
}
