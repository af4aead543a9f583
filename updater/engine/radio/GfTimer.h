#pragma once

#include <cstdint>
#include <functional>

class GfDescriptor;

/** A software timer of the radio-module stack, run by gfDispatch. */
struct GfTimer
{
    std::uint32_t remaining = 0;
    char name[5] {};
    std::function<void()> callback;
    GfDescriptor* owner = nullptr;
};
