#pragma once

#include <functional>
#include <string>

/** The radio-module stack's trace: one line per call, to standard output unless a sink was set.
    The user never sees it. Safe from any thread. */
void gfTrace (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

/** Sends the trace lines to sink instead (none: standard output again). */
void gfSetTraceSink (std::function<void (const std::string&)> sink);
