#pragma once

#include "sim/VirtualHidDevice.h"

#include <memory>

namespace sim
{
/** Runs one simulator as a process, as `vant-devsim` does: applies --bus, --state and --fault from
    args, plugs the device, then reads commands from standard input (plug, unplug, dump, dump log, quit
    and the device's own) until quit or end of input, and saves the state when --state was given. Returns
    the process exit code. */
int runSimulator (VirtualHidDevice& device, const juce::StringArray& args);
}
