#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The one progress window shared by every long transfer: the title, a progress bar with its
    percentage, the remaining time (or a status text), a picture of the transfer's direction and
    "Cancel". Created by the first ThreadWithProgress and reused by every later one.

    Worker threads reach it only through setProgressValue, setStatusText and setShowRemainingTime,
    which are safe to call from any thread; everything else belongs to the message thread. */
class ProgressComponent : public juce::Component,
                          private juce::Button::Listener,
                          public juce::AsyncUpdater,
                          private juce::Timer
{
public:
    ProgressComponent();
    ~ProgressComponent() override;

    /** The shared window, or null before the first transfer and after deleteSharedWindow. */
    static ProgressComponent* getSharedWindow() noexcept;

    /** Whether the shared window is on screen: a transfer or a wait runs behind it. */
    static bool isSharedWindowShown();

    /** The shared window, created on first use as a child of parent, its bounds set once from the
        parent's size; without a parent it becomes a window of its own with default bounds. */
    static ProgressComponent& getOrCreateSharedWindow (juce::Component* parent);

    /** Deletes the shared window (the main component does so when it goes). */
    static void deleteSharedWindow();

    //==============================================================================
    // Any thread.

    /** Stores p, kept within 0.0001 to 1, and triggers an update. */
    void setProgressValue (double p);

    /** Replaces the status text shown while the remaining time is off; the next update shows it. */
    void setStatusText (const juce::String& text);

    void setShowRemainingTime (bool shouldShow) noexcept { showRemainingTime = shouldShow; }

    //==============================================================================
    // Message thread.

    /** Shows title in the status label, resets progress and marks the window as not completed. */
    void prepare (const juce::String& title);

    /** Called when a run starts: the remaining time is estimated from now on. */
    void startRun();

    /** The run has ended: the window hides itself 150 ms later. */
    void setCompleted();

    /** Takes the picture; every black in it becomes the window's background. */
    void setPicture (std::unique_ptr<juce::Drawable> picture);

    /** Sets the time label when text differs from what it shows. */
    void setTimeText (const juce::String& text);

    /** Called on the message thread when the user cancels ("Cancel" or Escape), after the window
        has left its modal state. */
    std::function<void()> onCancel;

    /** Shows the progress stored last (the bar, its percentage and the time label, all from that
        one value), as at time nowMs. */
    void refresh (juce::int64 nowMs);

    juce::String getTitleText() const { return statusLabel.getText(); }
    juce::String getTimeText() const { return timeLabel.getText(); }
    juce::String getBarText() const { return progressBarText (progressValue); }
    double getProgressValue() const noexcept { return progressValue; }
    bool hasPicture() const noexcept { return picture != nullptr; }
    juce::Colour getBackgroundColour() const;

    /** "45 secs", "01 min 15 secs", "01d 01 hour": at most two fields. */
    static juce::String durationText (double seconds);

    /** "3.5%" up to 5 %, "42%" above. */
    static juce::String progressBarText (double p);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void handleAsyncUpdate() override;

private:
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void cancel();

    juce::Label statusLabel;
    juce::Label timeLabel;
    double progressValue = 0.0001;                  // read by the bar on the message thread
    std::atomic<double> pendingProgress { 0.0001 }; // written by the worker
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Drawable> picture;
    juce::Rectangle<int> pictureArea;
    bool completed = false;
    juce::TextButton cancelButton { "Cancel" };
    juce::int64 startTime = 0;
    double lastEstimate = 0;
    std::atomic<bool> showRemainingTime { true };
    juce::CriticalSection statusLock;
    juce::String statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressComponent)
};

/** Gives the shared window a new picture (it takes ownership and deletes the previous one); nothing
    happens before the window exists. */
void setProgressPicture (std::unique_ptr<juce::Drawable> picture);
