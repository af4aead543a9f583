/*
 * Runs transform animations for components from one 20 ms timer. addRotation creates or resets a
 * task. Each tick passes every task the milliseconds since the last tick, then drops the tasks
 * that report they are over, sending one change message for each. The timer stops when no task is
 * left.
 */
#include "ui/widgets/TransformAnimator.h"

#include <cmath>

float TransformAnimator::easeOutCubic (float t, float b, float c, float d)
{
    // Example: t = 0.5 with d = 1 gives s = -0.5 and 0.875 of the change; t = d gives b + c.
    const float s = t / d - 1.0f;
    return c * (s * s * s + 1.0f) + b;
}

float TransformAnimator::easeInOutSine (float t, float b, float c, float d)
{
    return b - c / 2.0f * (std::cos (juce::MathConstants<float>::pi * t / d) - 1.0f);
}

TransformAnimator::~TransformAnimator()
{
    // Remaining tasks go without their finish step.
    stopTimer();
}

void TransformAnimator::addRotation (juce::Component* component, float startAngle, float endAngle, float seconds)
{
    if (component == nullptr)
        return;

    // A task of another kind for the same component fails the cast, so a second task is added
    // after it.
    auto* task = dynamic_cast<RotationAnimationTask*> (getTaskForComponent (component));
    if (task == nullptr)
    {
        tasks.push_back (std::make_unique<RotationAnimationTask> (component));
        task = static_cast<RotationAnimationTask*> (tasks.back().get());
    }

    // Every field is reset, so a rotation that is already running starts over from its start
    // angle.
    task->easing = easeOutCubic;
    task->elapsed = 0;
    task->forever = false;
    task->repeatsDone = 0;
    task->repeatCount = 1;
    task->startAngle = startAngle;
    task->endAngle = endAngle;
    task->duration = (int) (seconds * 1000.0f);

    if (! isTimerRunning())
    {
        lastTickTime = juce::Time::getMillisecondCounter();
        startTimer (20);
    }
}

TransformAnimator::AnimationTask* TransformAnimator::getTaskForComponent (juce::Component* component) const
{
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        if ((*it)->component.getComponent() == component)
            return it->get();

    return nullptr;
}

void TransformAnimator::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    // The first tick, or a tick in the same millisecond as the last, gets a step of 0.
    if (lastTickTime == 0 || lastTickTime == now)
        lastTickTime = now;

    const auto step = (int) (now - lastTickTime);

    // Walking backwards keeps the indices of tasks still to visit valid when one is erased.
    for (auto i = (int) tasks.size() - 1; i >= 0; --i)
    {
        if (tasks[(size_t) i]->update (step))
            continue;

        tasks.erase (tasks.begin() + i);
        sendChangeMessage();
    }

    lastTickTime = now;
    if (tasks.empty())
        stopTimer();
}

bool TransformAnimator::RotationAnimationTask::update (int step)
{
    if (auto* c = component.getComponent())
    {
        elapsed += step;
        const float t = (float) elapsed / (float) duration;
        const float e = easing (t, 0.0f, 1.0f, 1.0f);
        const float angle = startAngle + (endAngle - startAngle) * e;
        // The scale follows the eased value: 0.604 at e = 0 and 1.004 at e = 1. Both rotation and
        // scale pivot on the centre of the component's bounds in its parent.
        const float k = (e + 0.01f) * 0.4f + 0.6f;

        const auto b = c->getBounds();
        const float cx = (float) (b.getX() + b.getWidth() / 2);
        const float cy = (float) (b.getY() + b.getHeight() / 2);
        c->setTransform (juce::AffineTransform::rotation (angle, cx, cy).scaled (k, k, cx, cy));

        if (t >= 0.0f && t < 1.0f)
            return true;
    }

    // With a repeatCount of 1, the task ends after one pass. That also happens when its component
    // is gone, since that case falls through to here. With -1, the first pass sets forever and
    // repeats are no longer counted.
    if (! forever)
    {
        ++repeatsDone;
        if (repeatsDone == repeatCount)
        {
            finish();
            return false;
        }
    }

    elapsed = 0;
    forever = repeatCount == -1;
    return true;
}

void TransformAnimator::RotationAnimationTask::finish()
{
    if (auto* c = component.getComponent())
        c->setTransform ({});
}
