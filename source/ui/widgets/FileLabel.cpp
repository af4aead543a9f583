#include "ui/widgets/FileLabel.h"

juce::TextEditor* FileLabel::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setInputRestrictions (12);
    return editor;
}
