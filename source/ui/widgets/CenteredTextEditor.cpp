#include "ui/widgets/CenteredTextEditor.h"

using namespace juce;

namespace
{
// The framework editor keeps this much room right of the text for the caret.
constexpr int caretRoom = 2;
}

CenteredTextEditor::CenteredTextEditor (const String& componentName)
    : TextEditor (componentName, 0)
{
    addComponentListener (this);
    addListener (this);
}

CenteredTextEditor::~CenteredTextEditor()
{
    removeListener (this);
    removeComponentListener (this);
}

void CenteredTextEditor::centreInParent()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    // The editor's own text area never gets narrower than the editor, so the text is measured
    // here: the editor could otherwise only ever grow.
    const auto textWidth = roundToInt (getFont().getStringWidthFloat (getText())) + getLeftIndent() + caretRoom;
    const auto width = jmax (textWidth, 32);
    const auto height = getTextHeight() - 1;

    setBounds (parent->getWidth() / 2 - width / 2 - 1, 0, width, height);
}

void CenteredTextEditor::textEditorTextChanged (TextEditor&)
{
    centreInParent();
}

void CenteredTextEditor::componentMovedOrResized (Component&, bool, bool)
{
    centreInParent();
}
