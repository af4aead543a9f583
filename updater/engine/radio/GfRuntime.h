#pragma once

// The radio-module stack's runtime: the registry's drivers, traces and components, the stack state,
// mails to and from the module, dispatch by primitive, and software timers on the millisecond tick.
// One process-wide runtime; every entry point takes its re-entrant lock.

#include "engine/radio/GfDescriptor.h"
#include "engine/radio/GfMail.h"
#include "engine/radio/GfTimer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** Stack states, as the state hook hears them. */
enum GfState
{
    gfStateStopped = 0,
    gfStateInitialising = 1,
    gfStateWaiting = 2,   // drivers started, no module yet
    gfStateStarting = 3,  // components being started
    gfStateRunning = 4,
    gfStateStopping = 5
};

/** What a driver reports with gfDriverState. */
enum GfDriverEvent
{
    gfDeviceAbsent = 0,
    gfDevicePresent = 1,
    gfEnumerationComplete = 2
};

/** Builds the lists from the registry (the objects must outlive gfStop) and starts the drivers. */
void gfStart (const std::vector<GfDescriptor*>& registry);
/** Stops the components when they run, then exits every entry. */
void gfStop();

int gfState();

/** A driver's report: module present or absent, or its first enumeration complete. */
void gfDriverState (GfDescriptor& driver, int kind);
/** The driver that last reported a module as present; null for none. */
GfDescriptor* gfActiveDriver();

/** A component whose start returned RSS_PENDING tells its result here; the start sequence goes on. */
void gfComponentStarted (GfDescriptor& component, std::uint8_t status);

/** A mail with its frame header filled in and the next sequence number; the caller writes the
    primitive and the parameters. Null for a mail longer than a frame can announce. */
std::unique_ptr<GfMail> gfAllocMail (std::uint8_t programId, std::size_t mailLength);
/** Hands the mail to the active driver; without one it is dropped. */
void gfSendMail (std::unique_ptr<GfMail> mail);
/** The active driver's report that the module took what was written to it: every running
    component hears of it. */
void gfModuleTookMail();
/** One complete mail from the module, valid only during the call: every subscriber of its primitive
    is called in turn. */
void gfReceiveMail (std::uint8_t programId, const std::uint8_t* mail, std::size_t length);

void gfTimerInit (GfTimer& timer, const char* name, std::function<void()> callback, GfDescriptor* owner);
void gfTimerStart (GfTimer& timer, std::uint32_t milliseconds);
void gfTimerStop (GfTimer& timer);
/** Expires the timers that are due and runs their callbacks, then tells the timer hook nextDue. */
void gfDispatch();
/** Milliseconds to the earliest expiry, -1 for none. */
int gfNextDue();

/** Set before gfStart: told every new state, and every nextDue that may have changed. */
void gfSetStateHook (std::function<void (int state)> hook);
void gfSetTimerHook (std::function<void (int nextDue)> hook);

/** The millisecond tick the timers run on (a steady clock); tests may set their own (none: back to
    the clock). */
void gfSetTickSource (std::function<std::uint32_t()> tick);

/** The runtime's re-entrant lock, for work the host or a driver runs outside the runtime's calls. */
std::recursive_mutex& gfLock();
