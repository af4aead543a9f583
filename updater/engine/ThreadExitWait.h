#pragma once

/** Pauses the calling thread for the given time, but returns at once (false) when the calling
    juce::Thread is asked to exit; true when the whole time passed. Threads that are not
    juce::Threads simply sleep. */
bool waitUnlessThreadExits (int milliseconds);
