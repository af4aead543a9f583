/*
 * Gives a pad name's standard editor the label-owned console-name input filter.
 */
#include "ui/widgets/FileLabel.h"

juce::TextEditor* FileLabel::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setInputFilter (&nameFilter, false);
    return editor;
}
