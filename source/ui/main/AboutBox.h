#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the About dialog: the logo, the version line with the build, the copyright
    line and the memory-card trademark notice, in the current theme. */
class AboutBox : public juce::Component
{
public:
    AboutBox();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The build as the version line shows it, from the version-control description: a
        description starting with "V" (a release tag) is cut to what follows its first "g" (the
        commit id), and "-dirty" is never shown. */
    static juce::String buildText (const juce::String& description);

    /** The description of this build, taken from version control when it was configured. */
    static juce::String buildDescription();

    /** Where the texts are drawn. */
    juce::Rectangle<int> getTextArea() const;

    /** The three runs of text the box draws (version line, copyright, trademark notice), in the
        theme's text colour of the moment. */
    juce::AttributedString getText() const;

    /** The box's fixed size; the dialog keeps its content at exactly this size. */
    static constexpr int width = 260, height = 230;
    juce::Component& getLogoButton() noexcept { return logoButton; }

private:
    juce::DrawableButton logoButton { {}, juce::DrawableButton::ImageFitted };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBox)
};
