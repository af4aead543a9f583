/*
 * Draws a grey ring with a gold arc over it. The arc is either sized by a stored percentage or
 * moved by a 20 ms timer. startSpinner starts the timer, showPercentage stops it, and paint
 * chooses the drawing from the mode.
 */
#include "ui/widgets/ProgressWidget.h"

#include <cmath>

namespace
{
const juce::Colour ringColour (0xffdddddd);
const juce::Colour arcColour (0xffb3965e);
constexpr float innerSize = 0.8f;

float radians (float degrees)
{
    return degrees * juce::MathConstants<float>::pi / 180.0f;
}
}

void ProgressWidget::startSpinner()
{
    if (mode == spinner)
        return;

    mode = spinner;
    if (! isTimerRunning())
        startTimer (20);
}

void ProgressWidget::showPercentage (int percent)
{
    if (mode != percentage)
    {
        mode = percentage;
        stopTimer();
    }
    setValue (percent);
}

void ProgressWidget::setValue (int percent)
{
    // The device reports -1 before its first progress; the ring shows only 0-100.
    value = juce::jlimit (0, 100, percent);
    repaint();
}

void ProgressWidget::timerCallback()
{
    // Each tick adds 0.02, so one sweep from 0.075 to 0.925 takes about 43 ticks. The wrap skips
    // the slowest ends of the eased curve.
    phase += 0.02f;
    if (phase >= 0.925f)
        phase = 0.075f;
    repaint();
}

juce::Range<float> ProgressWidget::spinnerArc (float atPhase)
{
    // a eases from 0 to 1 as phase does, and the length is 30° at the ends and 60° in the middle.
    // Example: phase 0.5 gives a = 0.5, start 180 and length 60, so the range is 150° to 240°.
    const auto a = (float) ((1.0 - std::cos (juce::MathConstants<double>::pi * atPhase)) / 2.0);
    const float start = a * 360.0f;
    const float length = (0.5f - std::abs (a - 0.5f)) * 60.0f + 30.0f;
    return { start - length / 2.0f, start + length };
}

void ProgressWidget::paint (juce::Graphics& g)
{
    const float s = (float) juce::jmin (getWidth(), getHeight());
    const auto square = juce::Rectangle<float> (s, s).withCentre (getLocalBounds().toFloat().getCentre());

    juce::Path ring;
    ring.addPieSegment (square, 0.0f, juce::MathConstants<float>::twoPi, innerSize);
    g.setColour (ringColour);
    g.fillPath (ring);

    juce::Path arc;
    if (mode != spinner)
    {
        // Both percentage and initial modes draw here. Example: a value of 25 gives 90°, a quarter
        // ring from 12 o'clock.
        arc.addPieSegment (square, 0.0f, radians ((float) value * 360.0f / 100.0f), innerSize);
        g.setColour (arcColour);
    }
    else
    {
        const auto span = spinnerArc (phase);
        arc.addPieSegment (square, radians (span.getStart()), radians (span.getEnd()), innerSize);
        g.setColour (arcColour.withAlpha (juce::jlimit (0.0f, 1.0f, opacity)));
    }
    g.fillPath (arc);
}
