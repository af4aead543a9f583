#pragma once

// A label whose editor takes at most 12 characters (a pad name).

#include <juce_gui_basics/juce_gui_basics.h>

class FileLabel : public juce::Label
{
public:
    using juce::Label::Label;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileLabel)
};
