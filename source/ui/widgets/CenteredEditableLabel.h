#pragma once

// A label for a bank name, edited in place by a CenteredTextEditor that takes what the console
// keeps of a name.

#include "ui/widgets/ConsoleNameFilter.h"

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
    ConsoleNameFilter nameFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenteredEditableLabel)
};
