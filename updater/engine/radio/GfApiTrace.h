#pragma once

#include "engine/radio/GfDescriptor.h"

/** The stack's mail trace: one line per mail with its direction, program id, primitive, length and
    its first bytes in hexadecimal. */
class GfApiTrace final : public GfDescriptor
{
public:
    GfApiTrace() : GfDescriptor (gfTraceBaseName, "GfApiTrace", 4) {}

    void traceMail (bool sent, std::uint8_t programId, const std::uint8_t* mail, std::size_t length) override;
};
