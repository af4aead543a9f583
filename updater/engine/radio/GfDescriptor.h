#pragma once

#include "engine/radio/GfStatus.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct GfMail;

/** The base class names a registry entry may name. */
constexpr const char* gfDriverBaseName = "GfDriver";
constexpr const char* gfTraceBaseName = "GfTrace";
constexpr const char* gfComponentBaseName = "GfComponent";

/** One entry of the radio-module stack's registry: a driver, a trace or a component, which keeps
    its own state in the derived object. Every operation runs under the runtime's lock. */
class GfDescriptor
{
public:
    GfDescriptor (std::string baseClass, std::string name, int priorityToUse)
        : baseClassName (std::move (baseClass)), className (std::move (name)), priority (priorityToUse)
    {
    }
    virtual ~GfDescriptor() = default;

    const std::string baseClassName;
    const std::string className;
    const int priority; // ascending within each kind; equal ones in registry order

    virtual void init() {}
    virtual void exit() {}
    virtual std::uint8_t start() { return RSS_SUCCESS; }
    virtual void stop() {}

    /** Told RSS_SUCCESS after a successful start and RSS_STALLED after the stop. */
    virtual void statusHook (std::uint8_t) {}

    /** A received mail of one primitive; the runtime drops a mail shorter than minimumLength before
        the handler can read past it. */
    struct Subscription
    {
        std::uint16_t primitive = 0;
        std::size_t minimumLength = 2;
        std::function<void (const std::uint8_t* mail, std::size_t length)> handler;
    };
    virtual std::vector<Subscription> subscriptions() { return {}; }

    /** Components: the module took what the active driver wrote to it (a sign of life, like a
        mail from it). */
    virtual void moduleTookMail() {}

    /** Drivers: hands one mail's frame to the module. */
    virtual bool send (const GfMail&) { return false; }
    /** Drivers: set when the module's byte order differs (no driver of this program). */
    virtual bool swapsByteOrder() const { return false; }

    /** Traces: shows one mail sent to (sent) or received from the module. */
    virtual void traceMail (bool /*sent*/, std::uint8_t /*programId*/, const std::uint8_t* /*mail*/,
                            std::size_t /*length*/)
    {
    }
};
