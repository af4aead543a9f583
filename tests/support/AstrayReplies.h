#pragma once

// One console reply gone astray, as USB devices do it: sent twice, after a stray report of the
// reply's own id, or later than the reply wait (the exchange's second attempt is under way when
// it comes).

#include "sim/VirtualHidDevice.h"

namespace testsupport
{
struct AstrayReply
{
    const char* name;
    sim::Fault fault;
};

inline const AstrayReply astrayReplies[] = {
    { "duplicate", { sim::Fault::Kind::duplicate, 0, 0 } },
    { "stray:4", { sim::Fault::Kind::strayFirst, 0, 4 } },
    { "delay:5100", { sim::Fault::Kind::delay, 5100, 0 } },
};
}
