/*
 * Checks that ProgressWidget keeps its value between 0 and 100, spins only until a percentage is
 * shown, and places its spinner arc by phase, and that TransformAnimator merges rotations of one
 * button into a single eased task that ends at the plain transform with one change message. A last
 * case deletes a component mid-spin. The tests run the message loop by hand through
 * dispatchMessages and waitUntil, since the widget and the animator move on only while messages
 * are dispatched.
 */
#include "support/GuiEvents.h"
#include "support/WaitUntil.h"

#include "ui/widgets/ProgressWidget.h"
#include "ui/widgets/TransformAnimator.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ProgressWidget, KeepsItsValueWithinTheRing)
{
    ProgressWidget widget;
    const struct
    {
        int given, kept;
    } cases[] = { { -1, 0 }, { 0, 0 }, { 57, 57 }, { 100, 100 }, { 250, 100 } };

    for (const auto& c : cases)
    {
        widget.setValue (c.given);
        EXPECT_EQ (widget.getValue(), c.kept) << c.given;
    }
}

TEST (ProgressWidget, SpinsOnlyUntilAPercentageShows)
{
    ProgressWidget widget;
    EXPECT_EQ (widget.getMode(), ProgressWidget::initial);
    EXPECT_FALSE (widget.isSpinning());

    widget.startSpinner();
    EXPECT_TRUE (widget.isSpinning());
    // The phase advances only while the message loop runs, so each wait step dispatches messages
    // before reading it. 0.075 is also the second phase of the arc test below.
    EXPECT_TRUE (testsupport::waitUntil ([&] { dispatchMessages (10); return widget.getPhase() >= 0.075f; }, 10000, 0))
        << "the phase moves on while spinning";

    widget.showPercentage (12);
    EXPECT_EQ (widget.getMode(), ProgressWidget::percentage);
    EXPECT_FALSE (widget.isSpinning());
    EXPECT_EQ (widget.getValue(), 12);

    widget.startSpinner();
    EXPECT_TRUE (widget.isSpinning());
}

TEST (ProgressWidget, TheSpinnerArcGrowsHalfWayRound)
{
    const struct
    {
        float phase, start, end;
    } cases[] = { { 0.5f, 150.0f, 240.0f }, { 0.075f, -10.4f, 35.8f } };

    for (const auto& c : cases)
    {
        const auto arc = ProgressWidget::spinnerArc (c.phase);
        EXPECT_NEAR (arc.getStart(), c.start, 0.1f) << c.phase;
        EXPECT_NEAR (arc.getEnd(), c.end, 0.1f) << c.phase;
    }
}

TEST (TransformAnimator, SpinsOnceGrowingAndEndsAtThePlainSize)
{
    juce::Component button;
    button.setBounds (297, 378, 66, 44);
    TransformAnimator animator;

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } ended;
    animator.addChangeListener (&ended);

    // A rotation for a null component adds no task, so the animator stays idle.
    animator.addRotation (nullptr, 0.0f, 1.0f, 0.4f);
    EXPECT_FALSE (animator.isAnimating());

    animator.addRotation (&button, 0.0f, juce::MathConstants<float>::twoPi, 0.4f);
    // A second rotation of the same button joins the first one's task, which is why one task is
    // fetched and one change message is expected.
    animator.addRotation (&button, 0.0f, juce::MathConstants<float>::twoPi, 0.4f);
    auto* task = animator.getTaskForComponent (&button);
    ASSERT_NE (task, nullptr);

    // Half way in time, easing out, the button has turned seven eighths round and is still smaller
    // than its own size. The step is given by hand before the first tick, so how late the ticks
    // come plays no part.
    EXPECT_TRUE (task->update (200));
    const auto mid = button.getTransform();
    const float scale = std::sqrt (std::abs (mid.getDeterminant()));
    // A rotation combined with a uniform scale has determinant scale², so its square root is the
    // scale. The expected value is (0.875 + 0.01) * 0.4 + 0.6 = 0.954.
    EXPECT_NEAR (scale, (0.875f + 0.01f) * 0.4f + 0.6f, 0.001f);
    // atan2 of mat10 and mat00 gives the angle. Seven eighths of 2π is 1.75π, which atan2 reports
    // as -0.25π.
    EXPECT_NEAR (std::atan2 (mid.mat10, mid.mat00), -0.25f * juce::MathConstants<float>::pi, 0.001f);

    ASSERT_TRUE (testsupport::waitUntil ([&] { dispatchMessages (10); return ! animator.isAnimating(); }, 10000));
    EXPECT_TRUE (button.getTransform().isIdentity());
    // The extra dispatch gives any late change message time to arrive, so a second end message
    // would show up as a count of 2.
    dispatchMessages (50);
    EXPECT_EQ (ended.count, 1) << "two rotations of one button are one task";

    animator.removeChangeListener (&ended);
}

TEST (TransformAnimator, LetsGoOfAComponentThatGoesMidSpin)
{
    auto button = std::make_unique<juce::Component>();
    button->setBounds (0, 0, 40, 40);
    TransformAnimator animator;
    animator.addRotation (button.get(), 0.0f, 3.0f, 0.4f);

    // The button is deleted while its task still runs; the animator must still come to rest.
    button = nullptr;
    ASSERT_TRUE (testsupport::waitUntil ([&] { dispatchMessages (10); return ! animator.isAnimating(); }, 10000));
}
