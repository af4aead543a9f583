/*
 * Builds the panel shown in a call-out for one recording's row: a name field, a colour swatch
 * picker, and export and delete buttons. Name and colour edits go to the enclosing RecordingsList
 * together with the PodcastRecord copied at construction. The buttons act on the row itself. Row
 * and list are held through SafePointers, so either may be deleted while the call-out is open; the
 * handlers then skip it. A button press schedules an async update that closes the enclosing
 * CallOutBox, and the destructor removes the row's highlight.
 */
#include "ui/recordings/PodcastMenuCallout.h"

#include "CompanionData.h"
#include "ui/lookandfeel/ThemeColours.h"

namespace
{
const juce::String sansSerif { "<Sans-Serif>" };

// The button's picture with its black drawn in the given colour.
std::unique_ptr<juce::Drawable> iconIn (const char* svg, int size, juce::Colour colour)
{
    // Data that cannot be parsed gives a null drawable, which is returned without recolouring.
    auto drawable = juce::Drawable::createFromImageData (svg, (size_t) size);
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}

void setIcons (juce::DrawableButton& button, const char* svg, int size)
{
    // The normal and hover images contrast with the theme's background, while the pressed image is
    // white in either theme. setImages keeps its own copies, so these drawables may be freed when
    // the function returns.
    const auto contrasting = isDarkMode() ? juce::Colours::white : juce::Colours::black;
    const auto normal = iconIn (svg, size, contrasting);
    const auto pressed = iconIn (svg, size, juce::Colours::white);
    button.setImages (normal.get(), normal.get(), pressed.get());
}
}

PodcastMenuCallout::PodcastMenuCallout (RecordingsList::RowComponent& r, const juce::String& title)
    : openingTitle (title), row (&r), record (r.getRecord())
{
    // This is null when the row does not sit inside a RecordingsList; the name and colour handlers
    // then do nothing.
    list = r.findParentComponentOfClass<RecordingsList>();

    setSize (width, height);
    addAndMakeVisible (nameCaption);
    addAndMakeVisible (colourCaption);
    addAndMakeVisible (nameEditor);

    const auto text = getThemeColour (2);
    nameEditor.addListener (this);
    // The starting title is set without notification, so it does not reach labelTextChanged and is
    // not written back to the list.
    nameEditor.setText (title, juce::dontSendNotification);
    // Editing opens on a single click, and losing focus keeps the typed text rather than
    // discarding it.
    nameEditor.setEditable (true, false, false);
    nameEditor.setFont (juce::Font (sansSerif, "Medium", 19.0f));
    nameEditor.setColour (juce::Label::backgroundColourId, isDarkMode() ? juce::Colour (0xff181818) : juce::Colour (0xffeeeeee));

    colourCaption.setText (TRANS ("Colour"), juce::dontSendNotification);
    colourCaption.setColour (juce::Label::textColourId, text);
    colourCaption.setColour (juce::Label::backgroundColourId, isDarkMode() ? juce::Colour (0xff282828) : juce::Colours::white);
    colourCaption.setFont (juce::Font (sansSerif, "Medium", 19.0f));
    nameCaption.setText (TRANS ("Name"), juce::dontSendNotification);
    nameCaption.setColour (juce::Label::textColourId, text);
    nameCaption.setFont (juce::Font (sansSerif, "Medium", 19.0f));

    setIcons (exportButton, CompanionData::ExportRecording_svg, CompanionData::ExportRecording_svgSize);
    addAndMakeVisible (exportButton);
    exportButton.addListener (this);
    exportButton.setTooltip ("Transfer a podcast to your computer");

    setIcons (deleteButton, CompanionData::DeleteRecording_svg, CompanionData::DeleteRecording_svgSize);
    addAndMakeVisible (deleteButton);
    deleteButton.addListener (this);
    deleteButton.setTooltip ("Delete the podcast");
    // A read-only recording keeps its delete button disabled, so it cannot be deleted from here.
    deleteButton.setEnabled (! record.readOnly);

    addAndMakeVisible (colourPicker);
    colourPicker.addChangeListener (this);
    colourPicker.setSelectedColour (juce::Colour (record.colour));
}

PodcastMenuCallout::~PodcastMenuCallout()
{
    cancelPendingUpdate();
    if (row != nullptr)
        row->setHighlighted (false);
}

void PodcastMenuCallout::resized()
{
    // The layout is fixed for the 260 x 264 panel. The buttons sit either side of the centre: at
    // width 260, export spans 40 to 110 and delete spans 150 to 220.
    nameCaption.setBounds (20, 10, 200, 23);
    nameEditor.setBounds (20, 38, 180, 27);
    colourCaption.setBounds (20, 75, 200, 23);
    colourPicker.setBounds (20, 103, 220, 100);
    exportButton.setBounds (getWidth() / 2 - 90, 213, 70, 34);
    deleteButton.setBounds (getWidth() / 2 + 20, 213, 70, 34);
}

void PodcastMenuCallout::labelTextChanged (juce::Label* label)
{
    // Only the name field is listened to for text changes; the guard also covers a list that was
    // never found or has since been deleted.
    if (label != &nameEditor || list == nullptr)
        return;

    list->setRecordTitle (record, nameEditor.getText());
}

void PodcastMenuCallout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (list == nullptr)
        return;

    // The colour is stored as a 32-bit ARGB value, the same form the picker was filled from at
    // construction.
    list->setRecordColour (record, colourPicker.getSelectedColour().getARGB());
}

void PodcastMenuCallout::buttonClicked (juce::Button* button)
{
    // The call-out closes first; the export and the confirmation then run their own modal loops.
    triggerAsyncUpdate();

    // The close is already scheduled, so the call-out still closes even when the row has gone.
    if (row == nullptr)
        return;

    if (button == &exportButton)
        row->downloadRecording();
    else if (button == &deleteButton)
        row->confirmDelete();
}

void PodcastMenuCallout::handleAsyncUpdate()
{
    // This does nothing when the panel is not inside a CallOutBox.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (0);
}
