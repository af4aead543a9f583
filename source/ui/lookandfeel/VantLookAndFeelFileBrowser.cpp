// The framework's own file chooser, shown where the desktop offers no chooser of its own. Its
// dialog takes the message boxes' white background in both themes, so the folder box, the file
// list and the file name box are drawn in the light theme's colours whichever theme is on; its
// buttons are the theme's buttons, which carry their own background.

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
}
