#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the eight square pads of the soundboard page. Pad number p always stands for pad p of
    the bank currently shown. It shows the console pad's name and colour, offers a load button while
    the console pad is empty, opens the pad editor when clicked while it holds a sound, and hands
    audio files and show archives dragged onto it to its listener (the page). */
class SoundboardPad : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      private juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual void padFileDragEnter (SoundboardPad*, const juce::StringArray& /*files*/) {}
        virtual void padFileDragExit (SoundboardPad*, const juce::StringArray& /*files*/) {}
        virtual void padFilesDropped (SoundboardPad*, const juce::StringArray& /*files*/) {}
        virtual ~Listener() = default;
    };

    explicit SoundboardPad (int padNumber);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    int getPadNumber() const noexcept { return padNumber; }
    /** The console pad this pad stands for: the current bank's pad of this number. */
    int getPadIndex() const noexcept;

    /** Takes what the console keeps of the name (ConsoleName::fit) and clears the drop hint; a
        changed name is repainted and, when sendToConsole, sent to the console. */
    void setName (const juce::String& text, bool sendToConsole);
    /** The component's own name, which is not the pad's (that one takes sendToConsole). */
    using juce::Component::setName;
    /** Shown in place of the name while not empty, cut as the name would be. */
    void setDropHint (const juce::String& text);
    /** A changed colour is repainted and, when sendToConsole, sent to the console. */
    void setColour (juce::Colour colour, bool sendToConsole);

    /** Takes the console pad's content from the model, or the disconnected look. */
    void refreshFromModel (bool connected);

    juce::String getPadName() const { return name; }
    juce::Colour getPadColour() const { return colour; }
    juce::String getDropHint() const { return dropHint; }
    juce::DrawableButton& getLoadButton() noexcept { return loadButton; }

    /** The dropped paths that the pad passes on: audio files and show archives. */
    juce::StringArray getAcceptedFiles (const juce::StringArray& files) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void buttonClicked (juce::Button*) override;
    void updateLoadButtonVisibility();
    static bool isAccepted (const juce::String& path);

    juce::ListenerList<Listener> listeners;
    const int padNumber;
    juce::Colour colour { 0xffd3d3d3 };
    juce::String name;
    juce::String dropHint;
    juce::DrawableButton loadButton { {}, juce::DrawableButton::ImageFitted };
    int soundSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPad)
};
