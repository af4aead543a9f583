#pragma once

#include "support/HandMadeInterface.h"

namespace testsupport
{
/** An interface on the bus that enumeration lists but that cannot be opened, like one held
    exclusively by another program: its socket listens, but for stream connections, which the bus
    never makes, so every open is refused. */
class UnopenableInterface
{
public:
    UnopenableInterface (const std::string& busFolder, std::uint16_t productId)
        : made (busFolder, productId, "&held", SOCK_STREAM), listening (made.listen())
    {
    }

    /** Whether the interface is in place: listed by enumeration, refused by open. */
    bool isListening() const { return listening; }

private:
    HandMadeInterface made;
    bool listening;
};
} // namespace testsupport
