#pragma once

// Keeps a text editor's text to what the console keeps of a name (ConsoleName::maxBytes of UTF-8,
// whole characters): typed or pasted text is cut where the whole would no longer fit.

#include <juce_gui_basics/juce_gui_basics.h>

class ConsoleNameFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;
};
