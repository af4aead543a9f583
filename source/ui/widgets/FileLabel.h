#pragma once

// A label for a pad name: its editor takes what the console keeps of a name.

#include "ui/widgets/ConsoleNameFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FileLabel : public juce::Label
{
public:
    using juce::Label::Label;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    ConsoleNameFilter nameFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileLabel)
};
