#pragma once

// A label edited in place by a CenteredTextEditor of at most 16 characters.

#include <juce_gui_basics/juce_gui_basics.h>

class CenteredEditableLabel : public juce::Label
{
public:
    using juce::Label::Label;

    /** A release while editing ends the edit and drops the typed text; otherwise a single click
        starts editing, as the framework label does. */
    void mouseUp (const juce::MouseEvent&) override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenteredEditableLabel)
};
