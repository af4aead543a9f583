#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round progress indicator of the updating pages: a spinner (an eased gold arc sweeping round
    a grey ring) until the update reports progress, then a gold ring over the percentage. */
class ProgressWidget : public juce::Component,
                       private juce::Timer
{
public:
    enum Mode
    {
        spinner = 0,
        percentage = 1,
        initial = 2 // paints as the percentage ring
    };

    ProgressWidget() = default;

    /** Spins from now on (20 ms steps). */
    void startSpinner();

    /** Shows the percentage ring at that value; the spinner stops. */
    void showPercentage (int percent);

    /** Stores the value (clamped to 0-100) and repaints; the mode stays. */
    void setValue (int percent);

    int getMode() const { return mode; }
    int getValue() const { return value; }
    float getPhase() const { return phase; }
    bool isSpinning() const { return isTimerRunning(); }

    void paint (juce::Graphics&) override;

    /** The arc of the spinner at a phase, in degrees clockwise from 12 o'clock. */
    static juce::Range<float> spinnerArc (float phase);

private:
    void timerCallback() override;

    int mode = initial;
    int value = 0;
    float phase = 0.0f;
    float opacity = 1.0f;
};
