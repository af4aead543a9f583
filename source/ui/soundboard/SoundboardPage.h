#pragma once

#include "device/PodcastComms.h"
#include "ui/soundboard/PageIndicator.h"
#include "ui/soundboard/SoundboardPad.h"
#include "ui/widgets/CenteredEditableLabel.h"
#include "ui/widgets/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "Sounds" page: the eight pads of the bank shown, the bank's editable name, a dot per bank in
    use with buttons for the previous and next bank, and the console's free sound memory. It follows
    the console through the PodcastComms notifications and takes audio files and show archives
    dropped onto the window. */
class SoundboardPage : public juce::Component,
                       public SoundboardPad::Listener,
                       public PodcastComms::Listener,
                       private juce::Button::Listener,
                       private juce::Label::Listener,
                       public juce::FileDragAndDropTarget
{
public:
    /** A drawable button that draws a rounded outline of its own behind its image, filled with the
        accent colour while pressed. */
    class OutlineDrawableButton : public juce::DrawableButton
    {
    public:
        explicit OutlineDrawableButton (const juce::String& name);
        void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
    };

    SoundboardPage();
    ~SoundboardPage() override;

    /** Shows bank 0-7 when it is in use, and asks the next poll to re-read the console. */
    void setCurrentBank (int bank);

    void deviceDataChanged (bool connected) override;
    void deviceMemoryChanged (bool connected) override;

    void padFileDragEnter (SoundboardPad*, const juce::StringArray& files) override;
    void padFileDragExit (SoundboardPad*, const juce::StringArray& files) override;
    void padFilesDropped (SoundboardPad*, const juce::StringArray& files) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    SoundboardPad& getPad (int padNumber) { return *pads[padNumber]; }
    PageIndicator& getPageIndicator() noexcept { return pageIndicator; }
    CenteredEditableLabel& getBankLabel() noexcept { return bankLabel; }
    juce::Label& getMemoryLabel() noexcept { return memoryLabel; }
    OutlineDrawableButton& getNextButton() noexcept { return nextButton; }
    OutlineDrawableButton& getPrevButton() noexcept { return prevButton; }

    /** Loads a dropped show archive; loadShow unless a test puts something else here. */
    std::function<bool (const juce::File&)> showLoader;

private:
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void refreshOpenEditor();

    juce::OwnedArray<SoundboardPad> pads;
    PageIndicator pageIndicator;
    CenteredEditableLabel bankLabel;
    juce::Label memoryLabel;
    OutlineDrawableButton nextButton { "next" };
    OutlineDrawableButton prevButton { "prev" };
    bool listeningToButtons = false;
    // The page lives as long as the main window: it keeps the window's events flowing for the
    // pad editor's call-out, the tooltips and the windows closed above it.
    QueuedWindowEvents queuedWindowEvents { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPage)
};
