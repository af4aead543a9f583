#pragma once

#include "ui/widgets/ColourSwatchPicker.h"
#include "ui/widgets/FileLabel.h"
#include "ui/widgets/SegmentedControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SoundboardPad;

/** The panel a sound pad opens in a call-out box: the pad's name, colour and playback style, and
    buttons to copy its sound to the computer, send a new sound and clear the pad. Every change goes
    to the console at once. The page finds an open editor by its component id "SoundPadEditor". */
class SoundboardPadEditor : public juce::Component,
                            private juce::ChangeListener,
                            private SegmentedControl::Listener,
                            private juce::Label::Listener,
                            private juce::Button::Listener
{
public:
    static constexpr const char* componentId = "SoundPadEditor";

    /** The pad outlives the editor. */
    explicit SoundboardPadEditor (SoundboardPad* pad);
    ~SoundboardPadEditor() override;

    /** Shows the pad's stored name and colour and its playback style from the model. */
    void refreshFromModel();

    void resized() override;

    ColourSwatchPicker& getColourPicker() noexcept { return colourPicker; }
    FileLabel& getNameLabel() noexcept { return nameLabel; }
    SegmentedControl& getStyleControl() noexcept { return styleControl; }
    juce::DrawableButton& getSaveButton() noexcept { return saveButton; }
    juce::DrawableButton& getSendButton() noexcept { return sendButton; }
    juce::DrawableButton& getClearButton() noexcept { return clearButton; }

    // The listener callbacks, public so that the page and the tests can drive them.
    void segmentChanged (SegmentedControl*, int index) override;
    void labelTextChanged (juce::Label*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

private:
    /** The console's playback-style value of a segment, and the segment of a value. */
    static int playStyleForSegment (int segment);
    static int segmentForPlayStyle (int playStyle);

    int padIndex() const;
    /** Asks, over the window when there is one, before clearing the console pad. */
    static void confirmAndClear (int index, juce::Component* window);

    ColourSwatchPicker colourPicker { true };
    FileLabel nameLabel;
    juce::Label nameHeading, colourHeading, styleHeading;
    juce::DrawableButton saveButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton sendButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton clearButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    SoundboardPad* pad;
    SegmentedControl styleControl { "playmode" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPadEditor)
};
