#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Animates components' affine transforms on one 20 ms timer, one task per component. Sends a
    change message each time a task ends. */
class TransformAnimator : public juce::ChangeBroadcaster,
                          private juce::Timer
{
public:
    using Easing = float (*) (float t, float b, float c, float d);

    static float easeOutCubic (float t, float b, float c, float d);
    static float easeInOutSine (float t, float b, float c, float d);

    class AnimationTask
    {
    public:
        explicit AnimationTask (juce::Component* c) : component (c) {}
        virtual ~AnimationTask() = default;

        /** Advances by elapsedMs; false once the task is over. */
        virtual bool update (int elapsedMs) = 0;
        virtual void finish() = 0;

        juce::Component::SafePointer<juce::Component> component;
    };

    /** Turns the component from startAngle to endAngle (radians, clockwise) while it grows from
        60 % to its full size, once, easing out. */
    class RotationAnimationTask : public AnimationTask
    {
    public:
        using AnimationTask::AnimationTask;

        bool update (int elapsedMs) override;
        void finish() override;

        int elapsed = 0;
        int duration = 0;
        float startAngle = 0.0f, endAngle = 0.0f;
        Easing easing = easeOutCubic;
        int repeatCount = 1; // -1: forever
        int repeatsDone = 0;
        bool forever = false;
    };

    TransformAnimator() = default;
    ~TransformAnimator() override;

    /** Spins the component (restarting its spin if one runs). A null component does nothing. */
    void addRotation (juce::Component* component, float startAngle, float endAngle, float seconds);

    /** The component's task, the last one added; a task whose component is gone matches only null. */
    AnimationTask* getTaskForComponent (juce::Component* component) const;

    bool isAnimating() const { return ! tasks.empty(); }

private:
    void timerCallback() override;

    std::vector<std::unique_ptr<AnimationTask>> tasks;
    juce::uint32 lastTickTime = 0;
};
