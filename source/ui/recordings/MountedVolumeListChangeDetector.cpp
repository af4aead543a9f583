/*
 * Turns each mount-watcher callback into an async update, so subclasses hear of changes on the
 * message thread. Callbacks that arrive before the update runs collapse into one.
 */
#include "ui/recordings/MountedVolumeListChangeDetector.h"

MountedVolumeListChangeDetector::MountedVolumeListChangeDetector()
    : watcher ([this] { triggerAsyncUpdate(); })
{
}

MountedVolumeListChangeDetector::~MountedVolumeListChangeDetector()
{
    cancelPendingUpdate();
}

void MountedVolumeListChangeDetector::handleAsyncUpdate()
{
    mountedVolumeListChanged();
}
