/*
 * One progress window shared by every transfer. Worker threads store progress in an atomic and
 * trigger an async update; on the message thread refresh copies that value into the one the bar
 * draws and then sets the time label, either from an estimate or from the status text. A run goes
 * through prepare, startRun, progress updates and setCompleted, whose 150 ms timer resets the bar,
 * leaves the modal state and hides the window. "Cancel" or Escape leaves the modal state and calls
 * onCancel, but only while the window is modal.
 */
#include "files/ProgressComponent.h"

namespace
{
// Set by getOrCreateSharedWindow and cleared by the destructor, so it never points at a deleted
// window.
ProgressComponent* sharedWindow = nullptr;

// The floor that setProgressValue keeps the value above; prepare and the hiding timer reset the
// bar to it.
constexpr double minimumProgress = 0.0001;
constexpr int defaultWidth = 600;
constexpr int windowHeight = 250;
// refresh compares the label with this text, so both must use this same string.
const juce::String calculatingText { "Time Remaining : calculating.." };

// The framework's bar eases towards a new value over several frames while showing the new text at
// once. This one draws the value it is bound to as it stands, with the text made from that value,
// so the bar, its percentage and the remaining time always tell the same progress.
class ValueProgressBar : public juce::ProgressBar
{
public:
    explicit ValueProgressBar (double& valueToShow) : juce::ProgressBar (valueToShow), value (valueToShow) {}

    void paint (juce::Graphics& g) override
    {
        // Draws the bound value directly, with a text made from that same value, rather than the
        // base class's eased value.
        getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), value, ProgressComponent::progressBarText (value));
    }

private:
    const double& value;
};

void setUpLabel (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
    // Alpha 0: the labels draw no background over the window's own.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));
}
}

ProgressComponent::ProgressComponent()
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    setUpLabel (statusLabel);
    setUpLabel (timeLabel);
    // The bar reads progressValue, which only refresh writes, on the message thread.
    progressBar = std::make_unique<ValueProgressBar> (progressValue);
    cancelButton.addListener (this);

    addAndMakeVisible (statusLabel);
    addAndMakeVisible (timeLabel);
    addAndMakeVisible (*progressBar);
    addAndMakeVisible (cancelButton);
}

ProgressComponent::~ProgressComponent()
{
    cancelButton.removeListener (this);
    if (sharedWindow == this)
        sharedWindow = nullptr;
}

ProgressComponent* ProgressComponent::getSharedWindow() noexcept
{
    return sharedWindow;
}

bool ProgressComponent::isSharedWindowShown()
{
    return sharedWindow != nullptr && sharedWindow->isVisible();
}

ProgressComponent& ProgressComponent::getOrCreateSharedWindow (juce::Component* parent)
{
    if (sharedWindow != nullptr)
        return *sharedWindow;

    sharedWindow = new ProgressComponent();

    if (parent != nullptr)
    {
        // The bounds are taken once from the parent's size at this moment.
        const int w = parent->getWidth(), h = parent->getHeight();
        parent->addAndMakeVisible (sharedWindow);
        // Traced: a parent 616 by 500 gives x 308 - 300 = 8, width 600 and y 250 - 125 = 125, so
        // the window is centred with 8 pixels on each side.
        sharedWindow->setBounds (w / 2 - (w - 16) / 2, h / 2 - windowHeight / 2, std::max (0, w - 16), windowHeight);
    }
    else
    {
        // Nothing to sit in: a window of its own in the middle of the main display.
        sharedWindow->setSize (defaultWidth, windowHeight);
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            sharedWindow->setCentrePosition (display->userArea.getCentre());
        sharedWindow->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        sharedWindow->setVisible (true);
    }
    return *sharedWindow;
}

void ProgressComponent::deleteSharedWindow()
{
    // The destructor nulls sharedWindow, so a second call deletes nothing.
    delete sharedWindow;
}

void ProgressComponent::setProgressValue (double p)
{
    // Traced: 0 is stored as 0.0001 and 1.5 as 1. Many calls before the message thread runs
    // collapse into one refresh.
    pendingProgress = juce::jlimit (minimumProgress, 1.0, p);
    triggerAsyncUpdate();
}

void ProgressComponent::setStatusText (const juce::String& text)
{
    // The lock guards the text, which a worker writes while refresh reads it on the message
    // thread.
    const juce::ScopedLock lock (statusLock);
    statusText = text;
}

void ProgressComponent::prepare (const juce::String& title)
{
    // Sets the drawn value as well as the pending one, so the bar shows the reset before any async
    // update arrives.
    progressValue = minimumProgress;
    setProgressValue (minimumProgress);
    {
        const juce::MessageManagerLock lock;
        statusLabel.setText (title, juce::dontSendNotification);
    }
    setAlwaysOnTop (true);
    completed = false;
    // Stops a hide timer still pending from the last run, which would otherwise hide this one.
    stopTimer();
}

void ProgressComponent::startRun()
{
    startTime = juce::Time::currentTimeMillis();
    // Zero means no estimate yet, so the first one is always shown.
    lastEstimate = 0;
}

void ProgressComponent::setCompleted()
{
    completed = true;
    startTimer (150);
}

juce::Colour ProgressComponent::getBackgroundColour() const
{
    // The page background of the installed theme (dark 0xff282828, light white).
    return findColour (juce::ListBox::backgroundColourId);
}

void ProgressComponent::setPicture (std::unique_ptr<juce::Drawable> newPicture)
{
    picture = std::move (newPicture);
    if (picture != nullptr)
        picture->replaceColour (juce::Colours::black, getBackgroundColour());
    repaint();
}

void ProgressComponent::setTimeText (const juce::String& text)
{
    const juce::MessageManagerLock lock;
    if (timeLabel.getText() != text)
        timeLabel.setText (text, juce::dontSendNotification);
}

juce::String ProgressComponent::progressBarText (double p)
{
    // One decimal up to 5 %: 0.035 gives "3.5%" and 0.42 gives "42%".
    return juce::String::formatted ("%.*f%%", p <= 0.05 ? 1 : 0, p * 100.0);
}

juce::String ProgressComponent::durationText (double seconds)
{
    juce::String text;
    int fields = 0;

    const auto append = [&] (int n, const char* singular, const char* plural, bool isSeconds)
    {
        auto unit = juce::translate (n == 1 ? singular : plural);
        // The translated unit has "1" or "2" as a placeholder for the two-digit number: 75 seconds
        // gives "01 min " and then "15 secs".
        text << unit.replace (n == 1 ? "1" : "2", juce::String::formatted ("%0.2d", n));
        if (! isSeconds)
            text << " ";
        ++fields;
    };

    const auto weeks = std::abs ((int) (seconds / 604800));
    if (weeks >= 1)
        append (weeks, "1w", "2w", false);

    // Only the largest two fields that are present are shown: 90061 seconds gives "01d 01 hour",
    // and the minutes and seconds are dropped.
    const auto days = std::abs ((int) (seconds / 86400)) % 7;
    if (days >= 1)
        append (days, "1d", "2d", false);

    if (fields < 2)
    {
        const auto hours = std::abs ((int) (seconds / 3600)) % 24;
        if (hours > 0)
            append (hours, "1 hour", "2 hours", false);
    }

    if (fields < 2)
    {
        const auto minutes = std::abs ((int) (seconds / 60)) % 60;
        if (minutes > 0)
            append (minutes, "1 min", "2 mins", false);
    }

    if (fields < 2)
        append (std::abs ((int) seconds) % 60, "1 sec", "2 secs", true);

    // Removes the space left after the last field when it was not the seconds.
    return text.trimEnd();
}

void ProgressComponent::refresh (juce::int64 nowMs)
{
    // Reads the atomic once, so the bar, its percentage and the time all come from the same value.
    const double p = pendingProgress;
    progressValue = p;
    progressBar->repaint();

    if (! showRemainingTime)
    {
        juce::String text;
        {
            const juce::ScopedLock lock (statusLock);
            text = statusText;
        }
        // An empty status text leaves the label showing whatever it showed before.
        if (text.isNotEmpty())
            setTimeText (text);
        return;
    }

    const double elapsed = (double) (nowMs - startTime) * 0.001;
    if (p <= 0.05)
    {
        setTimeText (calculatingText);
        return;
    }

    // A new estimate replaces the text only when it moved by more than a second.
    const double remaining = elapsed / p - elapsed;
    // Compared in whole milliseconds: an estimate within 1000 ms of the last one is not shown and
    // does not replace it.
    if (lastEstimate != 0
        && std::abs ((juce::int64) (remaining * 1000) - (juce::int64) (lastEstimate * 1000)) <= 1000)
        return;

    // An estimate of a second or less leaves the last one standing, but never "calculating..",
    // which belongs to a bar at 5 % or less.
    lastEstimate = remaining;
    if (remaining > 1 || timeLabel.getText() == calculatingText)
        setTimeText ("Time Remaining : " + durationText (std::max (0.0, remaining)));
}

void ProgressComponent::handleAsyncUpdate()
{
    refresh (juce::Time::currentTimeMillis());
}

void ProgressComponent::timerCallback()
{
    // A run prepared since setCompleted has cleared completed, so a late tick does nothing to it.
    if (! completed)
        return;

    setProgressValue (minimumProgress);
    if (isCurrentlyModal (false))
        exitModalState (0);
    setVisible (false);
    stopTimer();
}

void ProgressComponent::paint (juce::Graphics& g)
{
    g.fillAll (getBackgroundColour());
    g.setColour (juce::Colour (0xff7f7f7f));
    g.drawRect (getLocalBounds(), 1);

    if (picture != nullptr)
        picture->drawWithin (g, pictureArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void ProgressComponent::resized()
{
    // Everything is laid out from quarters of the height: at 250 pixels q is 62, which puts the
    // status label at y 21 (40 high), the time at 121, the bar at 159 and the button at 201 (32
    // high).
    const int w = getWidth(), h = getHeight(), q = h / 4;
    const auto box = [] (int x, int y, int width, int height)
    {
        return juce::Rectangle<int> (x, y, std::max (0, width), std::max (0, height));
    };

    statusLabel.setBounds (box (4, 21, w - 8, q - 22));
    pictureArea = box (110, q + 2, w - 220, q - 20);
    timeLabel.setBounds (box (4, q + 59, w - 8, q - 38));
    progressBar->setBounds (box (28, 2 * q + 35, w - 56, q - 40));

    // The button's text is never cut: in a narrow window the button grows about its centre.
    const int buttonHeight = std::max (0, q - 30);
    const int buttonWidth = std::max (w - 220, cancelButton.getBestWidthForHeight (buttonHeight));
    cancelButton.setBounds (box ((w - buttonWidth) / 2, 3 * q + 15, buttonWidth, buttonHeight));
}

bool ProgressComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    cancel();
    return true;
}

void ProgressComponent::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        cancel();
}

void ProgressComponent::cancel()
{
    // Once the window has left its modal state, whether cancelled or completed, "Cancel" and
    // Escape do nothing, so onCancel runs at most once per modal run.
    if (! isCurrentlyModal (false))
        return;

    exitModalState (0);
    if (onCancel)
        onCancel();
}

void setProgressPicture (std::unique_ptr<juce::Drawable> picture)
{
    // The picture is discarded when no shared window exists yet.
    if (auto* window = ProgressComponent::getSharedWindow())
        window->setPicture (std::move (picture));
}
