#pragma once

// A row of mutually exclusive text segments in a rounded outline, one of them selected.

#include <juce_gui_basics/juce_gui_basics.h>

class SegmentedControl : public juce::Component,
                         public juce::TooltipClient
{
public:
    class Listener
    {
    public:
        /** A mouse release selected another segment. */
        virtual void segmentChanged (SegmentedControl*, int /*newIndex*/) {}
        virtual ~Listener() = default;
    };

    explicit SegmentedControl (const juce::String& componentName);

    /** Index of the selected segment. Setting it tells no listener; the caller repaints. */
    int selectedSegment = 0;
    /** Segment texts, left to right. */
    juce::StringArray segments;
    /** Tooltip of each segment by index; may be shorter than the segments. */
    juce::StringArray segmentTooltips;
    /** Icons drawn instead of the texts while Alt is held, when there is one per segment. */
    juce::OwnedArray<juce::Drawable> segmentImages;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** The segment under x (in this control's coordinates), or -1 while the control has no width
        or no segments. */
    int getSegmentAt (float x) const;

    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

private:
    /** The font of the segment texts for segments of this width. */
    juce::Font segmentFont (float segmentWidth) const;

    // Room left between a segment's text and its dividers on each side.
    static constexpr float textInset = 2.0f;

    bool altHeld = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};
