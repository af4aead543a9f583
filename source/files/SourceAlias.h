#pragma once

#include <juce_core/juce_core.h>

namespace AudioUtils
{
/** Whether writing a track to target would replace source, one of the recording's files.

    The same path or the same file (device and inode) is the source. The card's file system does not
    tell case apart, and its drivers may give each spelling of a name an inode of its own, so through
    another spelling, or the card bound at another folder, neither the text nor the inode agrees:
    a target that exists and holds what the source holds (the same size and modification time, and
    the same first bytes) is taken for the source too. Folders are never compared without case, since
    on a file system that tells case apart two such folders are two. */
bool reachesSource (const juce::File& target, const juce::File& source);
}
