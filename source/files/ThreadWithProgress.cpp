#include "files/ThreadWithProgress.h"

ThreadWithProgress::ThreadWithProgress (const juce::String& title, juce::Component* parent)
    : juce::Thread ("ThreadWithProgressWindow"),
      window (ProgressComponent::getOrCreateSharedWindow (parent))
{
    window.prepare (title);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

ThreadWithProgress::~ThreadWithProgress()
{
    window.onCancel = nullptr;
    stopTimer();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

bool ThreadWithProgress::runThread()
{
    JUCE_ASSERT_MESSAGE_THREAD

    wasCancelledByUser = false;
    cancelRequested = false;
    stopRequested = false;
    window.onCancel = [this] { cancelRequestedByUser(); };

    if (isThreadRunning())
        setPriority (Priority::normal);
    else
        startThread (Priority::normal);

    startTimer (checkIntervalMs);
    window.startRun();
    window.enterModalState (false, nullptr, false);

    while (isTimerRunning())
    {
        // Short slices, and the run ends as soon as the worker has returned rather than at the
        // timer's next tick: a show's transfers run one thread per pad, back to back.
        if (juce::MessageManager::getInstance()->runDispatchLoopUntil (1))
        {
            if (! isThreadRunning())
                timerCallback();
        }
        else
        {
            // The application is quitting and dispatches nothing any more, the timer included:
            // the worker is asked to stop and waited for here.
            cancelRequested = isThreadRunning();
            signalThreadShouldExit();
            waitForThreadToExit (-1);
            timerCallback();
        }
    }

    return ! wasCancelledByUser;
}

void ThreadWithProgress::timerCallback()
{
    if (! stopRequested)
    {
        if (! cancelRequested && isThreadRunning() && window.isCurrentlyModal (false))
            return;

        // The window left its modal state while the worker still ran: that is a cancel.
        wasCancelledByUser = cancelRequested || isThreadRunning();
        stopRequested = true;
        if (wasCancelledByUser)
            signalThreadShouldExit();
    }

    // Messages keep flowing through runThread's loop until the worker has returned by itself.
    if (isThreadRunning())
        return;

    stopTimer();
    window.onCancel = nullptr;
    window.setCompleted();
    threadComplete (wasCancelledByUser);
}

void ThreadWithProgress::cancelRequestedByUser()
{
    // Asked at once rather than at the next timer tick, so the worker stops within one block.
    if (isThreadRunning() && ! stopRequested)
    {
        cancelRequested = true;
        signalThreadShouldExit();
    }
}

void ThreadWithProgress::setProgress (double p)
{
    progress = p;
    window.setProgressValue (p);
}

void ThreadWithProgress::setStatusMessage (const juce::String& message)
{
    // The window holds the text, under its own lock, until its next update shows it.
    window.setStatusText (message);
}

std::function<void (float)> ThreadWithProgress::progressFunction()
{
    return [this] (float percentage) { setProgress (percentage / 100.0); };
}

void ThreadWithProgress::setShowRemainingTime (bool shouldShow)
{
    window.setShowRemainingTime (shouldShow);
}
