/*
 * Paints a menu bar in the current theme through the four text-button colour ids. The open item's
 * background is the bar background darkened by the given amount.
 */
#include "ui/main/MenuBarColours.h"

#include "ui/lookandfeel/ThemeColours.h"

void setMenuBarColours (juce::Component& menuBar, float openItemDarkening)
{
    const bool dark = isDarkMode();
    const juce::Colour background (dark ? 0xff282828 : 0xffffffff);
    const juce::Colour text (dark ? 0xffcccccc : 0xff3f4041);

    menuBar.setColour (juce::TextButton::buttonColourId, background);
    menuBar.setColour (juce::TextButton::buttonOnColourId, background.darker (openItemDarkening));
    // The open item's text is the theme text brightened, so it still stands out against the
    // darkened background.
    menuBar.setColour (juce::TextButton::textColourOnId, text.brighter (0.4f));
    menuBar.setColour (juce::TextButton::textColourOffId, text);
}
