#pragma once

// What the runtime's parts share: the one process-wide runtime state. Not for use outside the
// runtime.

#include "engine/radio/GfRuntime.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace gfdetail
{
struct IndexEntry
{
    std::uint16_t primitive;
    GfDescriptor::Subscription subscription;
    GfDescriptor* component;
};

struct Runtime
{
    std::recursive_mutex lock;
    int state = gfStateStopped;
    std::vector<GfDescriptor*> traces, components, drivers;
    std::vector<IndexEntry> index;
    GfDescriptor* activeDriver = nullptr;
    std::uint8_t sequence = 0;

    std::vector<GfTimer*> running;
    std::uint32_t lastTick = 0;
    int nextDue = 0;

    GfTimer sequenceTimer;
    GfDescriptor* pending = nullptr;   // the component whose start is still to complete

    std::function<void (int)> stateHook, timerHook;
    std::function<std::uint32_t()> tickSource;
};

Runtime& rt();
std::uint32_t now();
void setState (int state);
void tellTimerHook();
} // namespace gfdetail
