/*
 * Formats one trace line into a fixed buffer and hands it to the sink if one is set, or to
 * standard output otherwise. One mutex orders the lines and guards the sink.
 */
#include "engine/radio/GfTrace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace
{
std::mutex traceLock;
std::function<void (const std::string&)> traceSink;
}

void gfTrace (const char* format, ...)
{
    char text[512];
    va_list args;
    va_start (args, format);
    // Longer lines are cut to 511 characters plus the terminator.
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);

    std::lock_guard<std::mutex> guard (traceLock);
    if (traceSink)
        traceSink (text);
    else
        std::printf ("%s\n", text);
}

void gfSetTraceSink (std::function<void (const std::string&)> sink)
{
    std::lock_guard<std::mutex> guard (traceLock);
    traceSink = std::move (sink);
}
