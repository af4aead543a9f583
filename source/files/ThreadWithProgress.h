#pragma once

#include "files/ProgressComponent.h"

#include <functional>

/** The base of every long transfer: the work runs on a thread of its own while the message thread
    waits in a modal loop behind the shared progress window.

    Cancel (the button or Escape) asks the worker to stop and then waits, still dispatching
    messages, until the worker returns: a worker is never killed, so it never dies holding a lock or
    a half-written file. Workers check threadShouldExit after each block of work. */
class ThreadWithProgress : public juce::Thread,
                           private juce::Timer
{
public:
    /** Message thread. parent is the component the shared window is created in (the main window);
        without one the window gets default bounds of its own. */
    ThreadWithProgress (const juce::String& title, juce::Component* parent);

    /** Asks a worker that still runs to stop and waits for it. */
    ~ThreadWithProgress() override;

    /** Message thread: starts the worker and returns when it has ended; true unless the run was
        cut short, by the user's Cancel or by the window being closed from outside while the worker
        ran (every dialog is closed when the console goes away). A caller whose console may have
        gone tells the two apart by its ConsoleSession. */
    bool runThread();

    /** Any thread: the fraction done, 0 to 1. */
    void setProgress (double p);

    /** Any thread: the status text shown in place of the remaining time while that is off. */
    void setStatusMessage (const juce::String& message);

    /** A progress function taking the percentage done (0 to 100), for the transfer routines. */
    std::function<void (float)> progressFunction();

    double getProgress() const noexcept { return progress; }

    /** Message thread, after the worker has returned. */
    virtual void threadComplete (bool /*userPressedCancel*/) {}

protected:
    /** Worker: show the remaining time (true) or the status message (false). */
    void setShowRemainingTime (bool shouldShow);

    /** Before runThread: how often the run looks at the window and the worker (100 ms). A run
        ends as soon as its worker has returned all the same; a test lengthens the check to show it. */
    void setCheckInterval (int milliseconds) noexcept { checkIntervalMs = milliseconds; }

private:
    void timerCallback() override;
    void cancelRequestedByUser();

    ProgressComponent& window;
    std::atomic<double> progress { 0 };
    bool wasCancelledByUser = false;
    bool cancelRequested = false;
    bool stopRequested = false;
    int checkIntervalMs = 100;

    JUCE_DECLARE_NON_COPYABLE (ThreadWithProgress)
};
