/*
 * Builds the pad editor panel and keeps it in step with one SoundboardPad and the console model.
 * The constructor lays out the widgets, fills the style control from segmentTable and ends with
 * refreshFromModel, which the page also calls when console data changes. Name and colour edits go
 * through the pad's setters with sending on, and the playback style goes straight to PodcastComms.
 * The three buttons close the call-out box, and their actions then run from a later message.
 * segmentTable is the one map between segment positions and the console's playback-style numbers.
 */
#include "ui/soundboard/SoundboardPadEditor.h"

#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "files/FactorySounds.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/soundboard/FileNamedPads.h"
#include "ui/soundboard/SoundboardIcons.h"
#include "ui/soundboard/SoundboardPad.h"

namespace
{
using SoundboardIcons::Icon;

// Fixed panel size; resized places everything in absolute pixels, and the buttons end at y = 310
// of 320.
constexpr int editorWidth = 270, editorHeight = 320;

// Segments left to right, and the console's playback-style value each stands for.
struct Segment
{
    const char* text;
    const char* tooltip;
    Icon icon;
    int playStyle;
};

// The segment order differs from the console's numbering: the segment at position 2 (Replay)
// stands for style 0, and style 1 sits at position 3.
const Segment segmentTable[] {
    { "Latch", "Latch Mode : Press the pad to play the Sound, press again to stop.", Icon::styleLatch, 2 },
    { "Pause", "Pause Mode : Press the pad to play the Sound, press  again to pause. Press a third time to resume. "
               "Press and hold for 3 seconds to stop the Sound.", Icon::stylePause, 3 },
    { "Replay", "Replay Mode : Press a pad to play the Sound, press  again to play the Sound again from the beginning. "
                "Press and hold for 3 seconds to stop the Sound.", Icon::styleReplay, 0 },
    { "Play", "Play Mode : Press the pad to play the Sound from start to end. Press and hold for 3 seconds to stop "
              "the Sound.", Icon::stylePlay, 1 },
};

constexpr int segmentCount = (int) std::size (segmentTable);

juce::Font editorFont()
{
    return juce::Font ("<Sans-Serif>", "Medium", 19.0f);
}

void setButtonIcon (juce::DrawableButton& button, Icon icon)
{
    // contrasting (1.0f) gives plain black or white, whichever stands out against theme colour 3;
    // the pressed image is white.
    const auto normal = SoundboardIcons::create (icon, getThemeColour (3).contrasting (1.0f));
    const auto down = SoundboardIcons::create (icon, juce::Colours::white);
    button.setImages (normal.get(), normal.get(), down.get());
}
}

SoundboardPadEditor::SoundboardPadEditor (SoundboardPad* padToEdit)
    : pad (padToEdit)
{
    setSize (editorWidth, editorHeight);
    setComponentID (componentId);

    addAndMakeVisible (colourPicker);
    colourPicker.addChangeListener (this);

    addAndMakeVisible (styleControl);
    for (const auto& segment : segmentTable)
    {
        styleControl.segments.add (TRANS (segment.text));
        styleControl.segmentTooltips.add (segment.tooltip);
        styleControl.segmentImages.add (SoundboardIcons::create (segment.icon).release());
    }

    const auto text = getThemeColour (2);
    const auto background = getThemeColour (3);

    for (auto* heading : { &colourHeading, &styleHeading })
    {
        addAndMakeVisible (*heading);
        heading->setColour (juce::Label::textColourId, text);
        heading->setColour (juce::Label::backgroundColourId, background);
    }

    addAndMakeVisible (nameHeading);
    addAndMakeVisible (nameLabel);
    colourHeading.setText (TRANS ("Colour"), juce::dontSendNotification);
    styleHeading.setText (TRANS ("Playback Style"), juce::dontSendNotification);
    nameHeading.setText (TRANS ("Name"), juce::dontSendNotification);
    nameLabel.setColour (juce::Label::backgroundColourId, getThemeColour (4));

    for (auto* label : std::initializer_list<juce::Label*> { &nameHeading, &nameLabel, &colourHeading, &styleHeading })
        label->setFont (editorFont());

    nameLabel.addListener (this);
    styleControl.addListener (this);
    // Editable on a single click; losing focus keeps the typed text rather than dropping it.
    nameLabel.setEditable (true, false, false);

    setButtonIcon (saveButton, Icon::saveSound);
    setButtonIcon (sendButton, Icon::sendSound);
    setButtonIcon (clearButton, Icon::clear);

    for (auto* button : { &saveButton, &sendButton, &clearButton })
    {
        button->setEdgeIndent (3);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    saveButton.setTooltip ("Transfer a sound to your computer");
    sendButton.setTooltip ("Transfer a sound to your " + productName);
    clearButton.setTooltip ("Clear the sound on this pad");

    // Fills the widgets from the pad and the model before the box is shown.
    refreshFromModel();
}

SoundboardPadEditor::~SoundboardPadEditor()
{
    colourPicker.removeChangeListener (this);
    nameLabel.removeListener (this);
    styleControl.removeListener (this);
}

int SoundboardPadEditor::padIndex() const
{
    // Goes through the pad, so the index follows the bank current at each call.
    return pad->getPadIndex();
}

int SoundboardPadEditor::playStyleForSegment (int segment)
{
    // An out-of-range segment falls back to the first entry: playStyleForSegment (5) gives 2,
    // Latch's value.
    return segment >= 0 && segment < segmentCount ? segmentTable[segment].playStyle : segmentTable[0].playStyle;
}

int SoundboardPadEditor::segmentForPlayStyle (int playStyle)
{
    // Linear search; a style found in no entry, such as 7, maps to segment 0.
    for (int i = 0; i < segmentCount; ++i)
        if (segmentTable[i].playStyle == playStyle)
            return i;

    return 0;
}

//==============================================================================
void SoundboardPadEditor::refreshFromModel()
{
    auto& model = PodcastComms::getInstance()->getShowData();
    const auto record = model.getPad (padIndex());

    styleControl.selectedSegment = juce::jlimit (0, segmentCount - 1, segmentForPlayStyle (record.playStyle));
    styleControl.repaint();

    // Setting the text closes an open name edit and drops what was typed: a console change that
    // arrives while the user types leaves the edit alone.
    if (! nameLabel.isBeingEdited())
        nameLabel.setText (pad->getPadName(), juce::dontSendNotification);
    // Name and colour come from the pad, not the model, so the pad must be refreshed first; the
    // page's deviceDataChanged refreshes every pad before it reaches this.
    colourPicker.setSelectedColour (pad->getPadColour());

    // Saving and clearing need a sound on the console pad; sending a new sound stays possible on
    // an empty pad.
    const bool holdsSound = model.getPad (padIndex()).jingleSize > 0;
    saveButton.setEnabled (holdsSound);
    clearButton.setEnabled (holdsSound);
}

void SoundboardPadEditor::resized()
{
    const int w = getWidth();

    // With the fixed size: name heading at y 10, label 38 to 65, colour heading 75, picker 98 to
    // 198, style heading 208, style control 236 to 266, buttons 276 to 310.
    nameHeading.setBounds (20, 10, 200, 23);
    // As wide as the colours below it, so that a 12-character name of wide letters fits whole.
    nameLabel.setBounds (20, nameHeading.getBottom() + 5, 220, 27);
    colourHeading.setBounds (20, nameLabel.getBottom() + 10, 200, 23);
    colourPicker.setBounds (20, colourHeading.getBottom(), 220, 100);
    styleHeading.setBounds (20, colourPicker.getBottom() + 10, 220, 23);
    styleControl.setBounds (w / 2 - 110, styleHeading.getBottom() + 5, 220, 30);

    int i = 0;
    // The buttons are 85 pixels apart, the first 120 left of centre: with w = 270 they sit at x
    // 15, 100 and 185, each 70 wide.
    for (auto* button : { &saveButton, &sendButton, &clearButton })
        button->setBounds (w / 2 + 85 * i++ - 120, styleControl.getBottom() + 10, 70, 34);
}

//==============================================================================
void SoundboardPadEditor::segmentChanged (SegmentedControl* control, int index)
{
    // Only the style control is handled; any other control sends nothing.
    if (control != &styleControl)
        return;

    PodcastComms::getInstance()->setPadPlayStyle (padIndex(), playStyleForSegment (index), true);
}

void SoundboardPadEditor::labelTextChanged (juce::Label* label)
{
    // The pad cuts the text to what the console keeps and sends it only when it differs from the
    // stored name.
    pad->setName (label->getText(), true);
}

void SoundboardPadEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The pad sends only a colour that differs from its own.
    pad->setColour (colourPicker.getSelectedColour(), true);
}

void SoundboardPadEditor::buttonClicked (juce::Button* button)
{
    // The index is read now, while pad is reachable. The lambdas capture only values, since the
    // editor is deleted before they run.
    const auto index = padIndex();
    std::function<void()> action;

    // The SafePointer reads null if the window is gone by the time the action runs.
    if (button == &clearButton)
        action = [index, window = juce::Component::SafePointer<juce::Component> (pad->getTopLevelComponent())]
                 { confirmAndClear (index, window); };
    else if (button == &saveButton)
        action = [index] { PodcastComms::getInstance()->savePadSoundAs (index); };
    else if (button == &sendButton)
        action = [index]
        {
            const FileNamedPads naming;
            PodcastComms::getInstance()->choosePadAudioFiles (index);
        };
    else
        return;

    // The call-out box stays above every ordinary window, so a dialog opened while it shows would
    // open beneath it. The box closes first (which deletes this editor), and the dialog opens from
    // a later message, once the box has gone from the screen.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (0);

    juce::MessageManager::callAsync (std::move (action));
}

// Static, so it can run after the editor is deleted; a null window leaves the box with no
// associated component.
void SoundboardPadEditor::confirmAndClear (int index, juce::Component* window)
{
    // The box runs its own modal loop; an unplugged console dismisses it (every modal component
    // is), which counts as not confirmed.
    const auto pressedOk = juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, productName,
                                                               TRANS ("Are you sure you want to clear the pad?"),
                                                               TRANS ("OK"), TRANS ("Cancel"), window);

    if (pressedOk)
        clearPad (index);
}

void SoundboardPadEditor::editorHidden (juce::Label*, juce::TextEditor&)
{
    // A click outside the call-out both ends the name edit and closes the editor.
    if (! juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown())
        return;

    // Reached only while a mouse button is down, so an edit ended from the keyboard leaves the box
    // open. A press inside the editor's screen area keeps it open too.
    const auto position = juce::Desktop::getMousePosition();

    if (getScreenBounds().contains (position))
        return;

    // The parent is the call-out box. Ending its modal state closes it and deletes this editor, so
    // nothing follows.
    if (auto* parent = getParentComponent())
        parent->exitModalState (0);
}
