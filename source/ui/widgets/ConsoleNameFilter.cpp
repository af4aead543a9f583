#include "ui/widgets/ConsoleNameFilter.h"

#include "device/ConsoleName.h"

juce::String ConsoleNameFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // The new text replaces the selection: what stays of the old text is the rest.
    const auto kept = (int) editor.getText().getNumBytesAsUTF8() - (int) editor.getHighlightedText().getNumBytesAsUTF8();
    return ConsoleName::fit (newInput, ConsoleName::maxBytes - kept);
}
