// The framework's own file chooser, shown where the desktop offers no chooser of its own. Its
// dialog takes the message boxes' white background in both themes, so the folder box, the file
// list and the file name box are drawn in the light theme's colours whichever theme is on; its
// buttons are the theme's buttons, which carry their own background. Its file name box has the
// keyboard focus when it opens.

#include "ui/lookandfeel/ThemeColours.h"
#include "ui/lookandfeel/VantLookAndFeel.h"

using namespace juce;

namespace
{
const Colour chooserText { 0xff3f4041 };
const Colour chooserBackground { Colours::white };
const Colour chooserField { 0xffeeeeee };
}

void VantLookAndFeel::setFileBrowserColours()
{
    // Taken by the browser itself for its folder box and file name box.
    setColour (FileBrowserComponent::currentPathBoxBackgroundColourId, chooserBackground);
    setColour (FileBrowserComponent::currentPathBoxTextColourId, chooserText);
    setColour (FileBrowserComponent::currentPathBoxArrowColourId, chooserText);
    setColour (FileBrowserComponent::filenameBoxBackgroundColourId, chooserField);
    setColour (FileBrowserComponent::filenameBoxTextColourId, chooserText);

    // The rows of the file list.
    setColour (DirectoryContentsDisplayComponent::textColourId, chooserText);
    setColour (DirectoryContentsDisplayComponent::highlightColourId, Colour (accentColour));
    setColour (DirectoryContentsDisplayComponent::highlightedTextColourId, Colours::white);
}

void VantLookAndFeel::layoutFileBrowserComponent (FileBrowserComponent& browser, DirectoryContentsDisplayComponent* list,
                                                  FilePreviewComponent* preview, ComboBox* currentPathBox,
                                                  TextEditor* filenameBox, Button* goUpButton)
{
    LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);

    // The name in the box is selected whenever the box takes the focus, as it does when the dialog
    // opens: the selection is a light tint of the accent, under the field's own text colour.
    filenameBox->setColour (TextEditor::highlightColourId, Colour (accentColour).withAlpha (0.3f));
    filenameBox->setColour (TextEditor::highlightedTextColourId, chooserText);

    // The list and the "file:" caption would take the theme's page colours from this look.
    if (auto* listBox = dynamic_cast<ListBox*> (list))
    {
        listBox->setColour (ListBox::backgroundColourId, chooserBackground);
        listBox->getVerticalScrollBar().setColour (ScrollBar::thumbColourId, chooserText);
        listBox->getHorizontalScrollBar().setColour (ScrollBar::thumbColourId, chooserText);
    }

    for (auto* child : browser.getChildren())
    {
        if (auto* caption = dynamic_cast<Label*> (child))
        {
            caption->setColour (Label::backgroundColourId, Colours::transparentWhite);
            caption->setColour (Label::textColourId, chooserText);
        }
    }

    // A name typed as the dialog opens goes into the file name box, as in a desktop's own file
    // dialog: the window would keep the keyboard focus it is given for itself, and it hands it to
    // the box instead, or to the file list where the box takes no typing (several files chosen).
    // Escape in the box still cancels, as the dialog's "Cancel" does, which the box would swallow.
    if (auto* dialog = browser.findParentComponentOfClass<FileChooserDialogBox>())
    {
        dialog->setWantsKeyboardFocus (false);
        filenameBox->onEscapeKey = [safeDialog = Component::SafePointer<Component> (dialog)]
        {
            if (safeDialog != nullptr)
                safeDialog->setVisible (false);
        };

        if (! filenameBox->isReadOnly())
            filenameBox->setExplicitFocusOrder (1);
        else if (auto* listComponent = dynamic_cast<Component*> (list))
            listComponent->setExplicitFocusOrder (1);
    }
}
