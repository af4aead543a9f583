/*
 * Installs a trace sink on construction that appends every trace line to a locked list, and
 * removes it on destruction. Tests read the lines, search them or clear them from any thread while
 * the stack keeps tracing.
 */
#pragma once

#include "engine/radio/GfTrace.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace radiotest
{
/** Collects the stack's trace lines while it lives. */
class TraceCapture
{
public:
    TraceCapture()
    {
        gfSetTraceSink ([this] (const std::string& line) {
            std::lock_guard<std::mutex> guard (lock);
            captured.push_back (line);
        });
    }
    // The sink holds this, so it must be removed before the object goes or later trace lines would
    // reach freed memory.
    ~TraceCapture() { gfSetTraceSink (nullptr); }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return captured;
    }

    bool contains (const std::string& line) const
    {
        const auto all = lines();
        return std::find (all.begin(), all.end(), line) != all.end();
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard (lock);
        captured.clear();
    }

private:
    mutable std::mutex lock;
    std::vector<std::string> captured;
};
} // namespace radiotest
