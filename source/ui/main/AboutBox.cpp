/*
 * Lays out the About dialog's content: the logo sits in the top 40% and the text is drawn below
 * it. The text is rebuilt on every paint, so its colour follows the current theme, while the logo
 * image is made only once, in the constructor.
 */
#include "ui/main/AboutBox.h"

#include "files/Constants.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/ApplicationVersion.h"
#include "ui/main/VantLogo.h"

AboutBox::AboutBox()
{
    const auto logo = createVantLogo();
    logoButton.setImages (logo.get(), logo.get(), logo.get());
    addAndMakeVisible (logoButton);
    setSize (width, height);
}

juce::String AboutBox::buildText (const juce::String& description)
{
    auto text = description;

    // For example, "V1.0-2-g1a2b-dirty" becomes "1a2b-dirty" here and "1a2b" after the replace;
    // "1a2b-dirty" is not cut and also ends as "1a2b".
    if (text.startsWithChar ('V'))
        text = text.fromFirstOccurrenceOf ("g", false, false);

    return text.replace ("-dirty", {});
}

juce::String AboutBox::buildDescription()
{
    return VANT_GIT_DESCRIBE;
}

void AboutBox::resized()
{
    const int logoHeight = (int) ((float) getHeight() * 0.4f);
    // At 260×230 the band is 92 px, the logo spans y 32 to 92, and the text area begins 8 px
    // higher, at 84.
    logoButton.setBounds (16, 32, std::max (getWidth() - 32, 0), std::max (logoHeight - 32, 0));
}

juce::Rectangle<int> AboutBox::getTextArea() const
{
    const int logoBottom = logoButton.getBottom();
    return { 8, logoBottom - 8, std::max (getWidth() - 16, 0), std::max (getHeight() - logoBottom, 0) };
}

juce::AttributedString AboutBox::getText() const
{
    const auto colour = getThemeColour (2);
    const auto sans = juce::Font::getDefaultSansSerifFontName();

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append ("Version " + applicationVersion + " [" + buildText (buildDescription()) + "]\r\n\r\n",
                 juce::Font (sans, "Medium", 17.0f), colour);
    text.append (copyrightLine + "\r\n", juce::Font (sans, "Regular", 16.0f), colour);
    text.append (trademarkNotice, juce::Font (sans, "Regular", 15.0f), colour);
    return text;
}

void AboutBox::paint (juce::Graphics& g)
{
    getText().draw (g, getTextArea().toFloat());
}
