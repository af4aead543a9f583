/*
 * A label whose in-place editor is a CenteredTextEditor that takes the label's font and colours
 * and filters input to what the console keeps of a name. A release during editing cancels the edit
 * instead of passing to the framework label.
 */
#include "ui/widgets/CenteredEditableLabel.h"

#include "ui/widgets/CenteredTextEditor.h"

using namespace juce;

namespace
{
void copyColourIfSpecified (Label& label, TextEditor& editor, int labelColourId, int editorColourId)
{
    // A colour is copied only when the label or its look-and-feel sets it, so the editor otherwise
    // keeps its own default.
    if (label.isColourSpecified (labelColourId) || label.getLookAndFeel().isColourSpecified (labelColourId))
        editor.setColour (editorColourId, label.findColour (labelColourId));
}
}

TextEditor* CenteredEditableLabel::createEditorComponent()
{
    auto* editor = new CenteredTextEditor (getName());

    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*editor);
    // These run after the explicit copy, so the editing colours win over the label's plain ones.
    copyColourIfSpecified (*this, *editor, textWhenEditingColourId, TextEditor::textColourId);
    copyColourIfSpecified (*this, *editor, backgroundWhenEditingColourId, TextEditor::backgroundColourId);
    copyColourIfSpecified (*this, *editor, outlineWhenEditingColourId, TextEditor::focusedOutlineColourId);

    editor->setBorder ({ 0, 0, 0, 0 });
    // The filter is a member of this label and is not handed to the editor, so it outlives the
    // editor the label deletes.
    editor->setInputFilter (&nameFilter, false);
    return editor;
}

void CenteredEditableLabel::mouseUp (const MouseEvent& event)
{
    if (isBeingEdited())
    {
        // Passing true hides the editor and drops the typed text.
        hideEditor (true);
        return;
    }

    // A drag or a popup-menu click never starts editing.
    if (isEditableOnSingleClick()
         && isEnabled()
         && contains (event.getPosition())
         && ! (event.mouseWasDraggedSinceMouseDown() || event.mods.isPopupMenu()))
    {
        showEditor();
    }
}
