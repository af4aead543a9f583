#pragma once

#include <juce_core/juce_core.h>

/** The console connection at the moment this is made. A command that asks the user first (a
    confirmation, a file chooser) takes one before asking and acts only while it is still current:
    a console unplugged meanwhile, even when plugged in again, is not acted on. */
class ConsoleSession
{
public:
    ConsoleSession();

    /** Whether the console is connected now through the same connection as at construction, and
        that connection still works. */
    bool isCurrent() const;

    /** Where the console operations given up stood at construction (MixdeckDevice::markOutcomes):
        one given up since then, even while the user was still choosing, belongs to the command. */
    std::uint64_t getOutcomeMark() const noexcept { return outcomeMark; }

private:
    const bool wasConnected;
    const juce::uint32 connectionNumber;
    const std::uint64_t outcomeMark;
};
