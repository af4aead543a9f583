#pragma once

#include "platform/MountWatcher.h"

#include <juce_events/juce_events.h>

/** Tells a subclass on the message thread that a volume was mounted or unmounted. */
class MountedVolumeListChangeDetector : private juce::AsyncUpdater
{
public:
    MountedVolumeListChangeDetector();
    ~MountedVolumeListChangeDetector() override;

    /** A volume appeared or disappeared (message thread). */
    virtual void mountedVolumeListChanged() = 0;

private:
    void handleAsyncUpdate() override;

    // Last, so that the watch thread has ended before anything it reaches goes.
    platform::MountWatcher watcher;

    JUCE_DECLARE_NON_COPYABLE (MountedVolumeListChangeDetector)
};
