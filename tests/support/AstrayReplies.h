#pragma once

// One console reply gone astray, as USB devices do it: sent twice (at once, or a few milliseconds
// later), after a stray report of the reply's own id, or later than the reply wait (a second
// after the exchange's second attempt began). And what the tables of such faults share: the
// reply delays of consoles that answer late, the points of an operation where a reply goes
// astray, and the writes that reached the console.

#include "sim/ConsoleSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
struct AstrayReply
{
    const char* name;
    sim::Fault fault;
};

/** A reply sent again 7 ms after itself, while the next command is on its way or its answer
    awaited: the copy comes before that answer from a console that answers late. */
inline const sim::Fault lateDuplicate { sim::Fault::Kind::duplicate, 7, 0 };

inline const AstrayReply astrayReplies[] = {
    { "duplicate", { sim::Fault::Kind::duplicate, 0, 0 } },
    { "stray", { sim::Fault::Kind::strayFirst, 0, 4 } },
    { "late", { sim::Fault::Kind::delay, 6000, 0 } },
    { "late_duplicate", lateDuplicate },
};

/** A reply that never comes. */
inline const AstrayReply droppedReply { "dropped", { sim::Fault::Kind::drop, 0, 0 } };

/** Consoles that answer at once, and late as HID devices polled every few milliseconds do. */
inline const int consoleReplyDelays[] = { 0, 5, 15, 40 };

/** A reply of an operation: the one to the occurrence-th frame (from 1) of a command, or with
    command -1 the acknowledgement of the occurrence-th bulk block. */
struct ReplyPoint
{
    const char* name;
    int command;
    int occurrence;
};

/** One case of a fault table: a console answering delayMs late, and one reply astray at a point. */
struct AstrayCase
{
    int delayMs;
    AstrayReply fault;
    ReplyPoint point;
};

/** Every reply astray at every point for every reply delay, and a reply dropped at every point of
    a console that answers at once. */
inline std::vector<AstrayCase> astrayCases (const std::vector<ReplyPoint>& points)
{
    std::vector<AstrayCase> cases;

    for (int delay : consoleReplyDelays)
        for (const auto& fault : astrayReplies)
            for (const auto& point : points)
                cases.push_back ({ delay, fault, point });

    for (const auto& point : points)
        cases.push_back ({ 0, droppedReply, point });

    return cases;
}

/** A test name of the case, such as "late_5ms_settings_size". */
inline std::string caseName (const AstrayCase& c)
{
    auto name = std::string (c.fault.name) + "_" + std::to_string (c.delayMs) + "ms_" + c.point.name;
    std::replace (name.begin(), name.end(), ' ', '_');
    return name;
}

/** How a failing case names itself. */
inline void PrintTo (const AstrayCase& c, std::ostream* out)
{
    *out << caseName (c);
}

/** Which of the console's replies (counting from 1, in the order sent) answered the point, in the
    log of a run without faults; 0 when the point was not reached. */
inline int replyOrdinal (const std::vector<sim::LogEntry>& log, const ReplyPoint& point)
{
    static const std::uint8_t magic[] = { 0x4F, 0x0E, 0xB0, 0x3E };
    int replies = 0, seen = 0;
    bool reached = false;

    for (const auto& entry : log)
    {
        if (entry.bytes.empty())
            continue;

        if (entry.fromHost)
        {
            const bool isFrame = entry.bytes[0] == 5 && entry.bytes.size() > 9 && std::equal (magic, magic + 4, entry.bytes.begin() + 1);
            const bool matches = point.command < 0 ? entry.bytes[0] == 3 : isFrame && entry.bytes[9] == point.command;

            if (matches && ++seen == point.occurrence)
                reached = true;
        }
        else if (entry.bytes[0] == 4 || entry.bytes[0] == 1)
        {
            ++replies;

            if (reached)
                return replies;
        }
    }

    return 0;
}

/** The writes that took effect on the console: each data block with the write frame it followed. */
inline std::vector<std::pair<sim::ConsoleSimulator::CommandLogEntry, sim::ConsoleSimulator::CommandLogEntry>>
    writesOf (const std::vector<sim::ConsoleSimulator::CommandLogEntry>& log)
{
    std::vector<std::pair<sim::ConsoleSimulator::CommandLogEntry, sim::ConsoleSimulator::CommandLogEntry>> writes;
    const sim::ConsoleSimulator::CommandLogEntry* frame = nullptr;

    for (const auto& entry : log)
    {
        if (! entry.isDataBlock)
            frame = entry.mode() == 0 ? &entry : nullptr;
        else if (frame != nullptr)
            writes.emplace_back (*frame, entry);
    }

    return writes;
}

/** Whether every write of a run is one that a run without faults made too: nothing was written
    that the operation does not write. */
inline bool writesAreAmong (const std::vector<sim::ConsoleSimulator::CommandLogEntry>& run,
                            const std::vector<sim::ConsoleSimulator::CommandLogEntry>& faultFree)
{
    const auto allowed = writesOf (faultFree);

    for (const auto& write : writesOf (run))
        if (std::none_of (allowed.begin(), allowed.end(), [&write] (const auto& w)
                          { return w.first.bytes == write.first.bytes && w.second.bytes == write.second.bytes; }))
            return false;

    return true;
}

/** Runs operation on console once without faults, then again with the case's reply delay and its
    reply astray at the case's point; returns the first run's command log, the writes the
    operation makes. */
inline std::vector<sim::ConsoleSimulator::CommandLogEntry> runFaultFreeThenAstray (sim::ConsoleSimulator& console,
                                                                                   const AstrayCase& c,
                                                                                   const std::function<void()>& operation)
{
    console.clearLog();
    console.clearCommandLog();
    operation();
    const auto faultFree = console.commandLog();
    const auto ordinal = replyOrdinal (console.log(), c.point);
    EXPECT_GT (ordinal, 0) << "the run without faults reached the point";

    console.clearCommandLog();
    console.setReplyDelay (c.delayMs);

    // Found by its frame, a point stays where it is when other exchanges (the poll's) come between.
    if (c.point.command >= 0)
        console.faultReplyToFrame (c.point.command, c.point.occurrence, c.fault.fault);
    else
        console.faultReply (ordinal, c.fault.fault);

    operation();
    console.setReplyDelay (0);
    return faultFree;
}
} // namespace testsupport
