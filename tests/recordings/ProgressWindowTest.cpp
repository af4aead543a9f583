#include "files/ThreadWithProgress.h"

#include <gtest/gtest.h>

namespace
{
// A worker that runs until it is asked to stop, then takes its time to return, as a transfer that
// holds the device lock for one more exchange would.
struct SlowToStop : ThreadWithProgress
{
    explicit SlowToStop (int lingerMs, juce::Component* parent = nullptr)
        : ThreadWithProgress ("Slow", parent), linger (lingerMs) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            setProgress (0.2);
            sleep (5);
        }
        sleep (linger);
        returned = true;
    }

    void threadComplete (bool userPressedCancel) override
    {
        completeCalls++;
        cancelled = userPressedCancel;
    }

    int linger;
    std::atomic<bool> returned { false };
    int completeCalls = 0;
    bool cancelled = false;
};

struct Quick : ThreadWithProgress
{
    explicit Quick (const juce::String& title, juce::Component* parent = nullptr) : ThreadWithProgress (title, parent) {}
    void run() override { setProgress (1.0); }
    using ThreadWithProgress::setCheckInterval;
};

// Presses Escape on the progress window after a delay, from the message thread's modal loop.
struct EscapeLater : juce::Timer
{
    explicit EscapeLater (int ms) { startTimer (ms); }
    void timerCallback() override
    {
        stopTimer();
        pressedAt = juce::Time::getMillisecondCounter();
        if (auto* window = ProgressComponent::getSharedWindow())
            window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    juce::uint32 pressedAt = 0;
};

class ProgressWindow : public ::testing::Test
{
protected:
    void TearDown() override { ProgressComponent::deleteSharedWindow(); }
};
}

TEST (ProgressTexts, DurationAndBarTexts)
{
    const std::pair<double, const char*> durations[] = {
        { 45, "45 secs" }, { 75, "01 min 15 secs" }, { 3600, "01 hour 00 secs" }, { 3725, "01 hour 02 mins" },
        { 90000, "01d 01 hour" }, { 59.9, "59 secs" }, { 1, "01 sec" }, { 61, "01 min 01 sec" },
        { 604800 + 7200, "01w 02 hours" }, { 2 * 604800 + 86400, "02w 01d" }, { 0, "00 secs" }
    };
    for (auto [seconds, text] : durations)
        EXPECT_EQ (ProgressComponent::durationText (seconds), text) << seconds;

    const std::pair<double, const char*> bars[] = { { 0.035, "3.5%" }, { 0.05, "5.0%" }, { 0.0001, "0.0%" },
                                                    { 0.42, "42%" }, { 1.0, "100%" } };
    for (auto [p, text] : bars)
        EXPECT_EQ (ProgressComponent::progressBarText (p), text) << p;
}

TEST_F (ProgressWindow, RemainingTimeEstimate)
{
    Quick thread ("Estimate");
    auto& window = *ProgressComponent::getSharedWindow();
    const auto t0 = juce::Time::currentTimeMillis();
    window.startRun();

    struct Step { double progress; int atMs; const char* bar; const char* time; };
    const Step steps[] = {
        { 0.035, 1000, "3.5%", "Time Remaining : calculating.." },
        { 0.5, 10000, "50%", "Time Remaining : 10 secs" },            // the first estimate is always taken
        { 0.52, 10400, "52%", "Time Remaining : 10 secs" },           // moved by 1 s or less: kept
        { 0.9, 13000, "90%", "Time Remaining : 01 sec" },
        { 0.99, 14000, "99%", "Time Remaining : 01 sec" },            // 1 s or less never replaces the text
    };
    for (auto& s : steps)
    {
        window.setProgressValue (s.progress);
        window.refresh (t0 + s.atMs);
        EXPECT_EQ (window.getBarText(), s.bar) << s.progress;
        EXPECT_EQ (window.getTimeText(), s.time) << s.progress;
    }

    window.setShowRemainingTime (false);
    window.setStatusText ("Normalising");
    window.refresh (t0 + 15000);
    EXPECT_EQ (window.getTimeText(), "Normalising");
    window.setStatusText ({});
    window.refresh (t0 + 16000);
    EXPECT_EQ (window.getTimeText(), "Normalising");
}

TEST_F (ProgressWindow, BarPercentageAndRemainingTimeTellTheSameProgress)
{
    Quick thread ("Jump");
    auto& window = *ProgressComponent::getSharedWindow();
    window.setSize (600, 250);
    juce::ProgressBar* bar = nullptr;
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::ProgressBar*> (child))
            bar = b;
    ASSERT_NE (bar, nullptr);

    // The share of the bar's columns that show its foreground colour somewhere, as drawn now.
    const auto filledShare = [&]
    {
        juce::Image image (juce::Image::ARGB, bar->getWidth(), bar->getHeight(), true);
        {
            juce::Graphics g (image);
            bar->paintEntireComponent (g, true);
        }
        const auto foreground = bar->findColour (juce::ProgressBar::foregroundColourId);
        int filled = 0;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            bool shown = false;
            for (int y = 0; y < image.getHeight() && ! shown; ++y)
                shown = image.getPixelAt (x, y) == foreground;
            filled += shown ? 1 : 0;
        }
        return (double) filled / image.getWidth();
    };

    const auto t0 = juce::Time::currentTimeMillis();
    window.startRun();

    // A transfer that jumps from a few per cent to the end between two updates, as a short one does.
    struct Step { double progress; int atMs; const char* bar; const char* time; };
    const Step steps[] = {
        { 0.035, 1000, "3.5%", "Time Remaining : calculating.." },
        { 0.9, 1050, "90%", "Time Remaining : 00 secs" },      // past 5 %: an estimate, however short
        { 1.0, 1100, "100%", "Time Remaining : 00 secs" },
    };
    for (auto& s : steps)
    {
        window.setProgressValue (s.progress);
        window.refresh (t0 + s.atMs);
        EXPECT_EQ (window.getBarText(), s.bar) << s.progress;
        EXPECT_EQ (window.getTimeText(), s.time) << s.progress;
        EXPECT_NEAR (filledShare(), s.progress, 0.01) << s.progress;
    }
}

TEST_F (ProgressWindow, BoundsLayoutAndReuse)
{
    juce::Component parent;
    parent.setSize (1000, 700);
    {
        Quick first ("First", &parent);
        EXPECT_TRUE (first.runThread());
    }

    auto* window = ProgressComponent::getSharedWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getParentComponent(), &parent);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (8, 225, 984, 250));

    // Later transfers reuse the window as it was placed, with a new title, progress and picture.
    parent.setSize (400, 300);
    Quick second ("Second", &parent);
    EXPECT_EQ (ProgressComponent::getSharedWindow(), window);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (8, 225, 984, 250));
    EXPECT_EQ (window->getTitleText(), "Second");
    EXPECT_EQ (window->getProgressValue(), 0.0001);
    setProgressPicture (std::make_unique<juce::DrawableRectangle>());
    EXPECT_TRUE (window->hasPicture());

    window->setSize (600, 250);
    const juce::Rectangle<int> layout[] = { { 4, 21, 592, 40 }, { 4, 121, 592, 24 }, { 28, 159, 544, 22 }, { 110, 201, 380, 32 } };
    ASSERT_EQ (window->getNumChildComponents(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (window->getChildComponent (i)->getBounds(), layout[i]) << i;
}

TEST_F (ProgressWindow, WithoutParentGetsDefaultBounds)
{
    Quick thread ("Alone");
    auto* window = ProgressComponent::getSharedWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getWidth(), 600);
    EXPECT_EQ (window->getHeight(), 250);
    EXPECT_TRUE (thread.runThread());
}

TEST_F (ProgressWindow, CancelWaitsForTheWorkerInsteadOfKillingIt)
{
    for (int linger : { 0, 700 })
    {
        SlowToStop thread (linger);
        EscapeLater escape (150);
        EXPECT_FALSE (thread.runThread());

        EXPECT_TRUE (thread.returned) << linger;
        EXPECT_FALSE (thread.isThreadRunning());
        EXPECT_EQ (thread.completeCalls, 1);
        EXPECT_TRUE (thread.cancelled);
        // The run lasts until the worker has returned by itself, linger included.
        ASSERT_NE (escape.pressedAt, 0u);
        EXPECT_GE (juce::Time::getMillisecondCounter() - escape.pressedAt, (juce::uint32) linger);
    }
}

TEST_F (ProgressWindow, FinishingByItselfIsNotACancel)
{
    Quick thread ("Done");
    EXPECT_TRUE (thread.runThread());
    EXPECT_EQ (thread.getProgress(), 1.0);
}

TEST_F (ProgressWindow, RunEndsAsSoonAsTheWorkerReturns)
{
    // Transfers run one thread after another (a show, one per pad): each run ends with its worker,
    // not at the periodic check that notices a window closed under it. With that check 20 s away,
    // a run that waited for it would take that long.
    for (int i = 0; i < 3; ++i)
    {
        Quick thread ("Quick");
        thread.setCheckInterval (20000);
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (thread.runThread());
        ASSERT_LT (juce::Time::getMillisecondCounter() - start, 10000u) << i;
    }
}
