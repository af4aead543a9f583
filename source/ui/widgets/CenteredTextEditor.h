#pragma once

// A single-line text editor that keeps itself as wide as its text and centred in its parent.

#include <juce_gui_basics/juce_gui_basics.h>

class CenteredTextEditor : public juce::TextEditor,
                           private juce::ComponentListener,
                           private juce::TextEditor::Listener
{
public:
    explicit CenteredTextEditor (const juce::String& componentName);
    ~CenteredTextEditor() override;

    /** Sizes the editor to its text (at least 32 pixels wide) and centres it at the top of its parent. */
    void centreInParent();

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenteredTextEditor)
};
