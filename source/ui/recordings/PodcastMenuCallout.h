#pragma once

#include "ui/recordings/RecordingsList.h"
#include "ui/widgets/ColourSwatchPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The call-out of a recording's row: its name, its colour, and the buttons that export and delete
    it. It acts on the recording it was opened for, found again in the list by its key, so a list
    rebuilt meanwhile (the card's files changed) is never acted on through a stale row or index. */
class PodcastMenuCallout : public juce::Component,
                           public juce::Label::Listener,
                           public juce::Button::Listener,
                           public juce::AsyncUpdater,
                           public juce::ChangeListener
{
public:
    PodcastMenuCallout (RecordingsList::RowComponent& row, const juce::String& title);
    ~PodcastMenuCallout() override;

    static constexpr int width = 260, height = 264;

    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Closes the call-out. */
    void handleAsyncUpdate() override;

    juce::Label& getNameEditor() noexcept { return nameEditor; }
    juce::DrawableButton& getExportButton() noexcept { return exportButton; }
    juce::DrawableButton& getDeleteButton() noexcept { return deleteButton; }
    ColourSwatchPicker& getColourPicker() noexcept { return colourPicker; }

private:
    juce::Label nameCaption, colourCaption, nameEditor;
    juce::String openingTitle;
    juce::DrawableButton exportButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton deleteButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    ColourSwatchPicker colourPicker { false };
    juce::Component::SafePointer<RecordingsList::RowComponent> row;
    juce::Component::SafePointer<RecordingsList> list;
    PodcastRecord record;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PodcastMenuCallout)
};
