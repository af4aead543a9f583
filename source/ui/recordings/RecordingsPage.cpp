/*
 * Places the recordings list over the whole page and paints a message and a memory-card picture
 * beneath it, which show through while the list has hidden itself for lack of records. The page
 * listens to PodcastComms from construction to destruction, and each device data change rescans
 * the card, reapplies stored titles and colours, and refits the list. The destructor uses
 * getInstanceWithoutCreating so that tearing the page down never creates the comms instance.
 */
#include "ui/recordings/RecordingsPage.h"

#include "CompanionData.h"
#include "files/Constants.h"
#include "ui/lookandfeel/ThemeColours.h"

#include <cmath>

RecordingsPage::RecordingsPage()
    : picture (juce::Drawable::createFromImageData (CompanionData::MemoryCard_svg, (size_t) CompanionData::MemoryCard_svgSize))
{
    // The page takes no clicks itself, but its children, the list among them, still get theirs.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (list);
    PodcastComms::getInstance()->addListener (this);
}

RecordingsPage::~RecordingsPage()
{
    if (auto* comms = PodcastComms::getInstanceWithoutCreating())
        comms->removeListener (this);
}

void RecordingsPage::deviceDataChanged (bool)
{
    // refreshRecordings skips the scan once files were found, so most calls only reapply stored
    // titles and colours and repaint.
    list.refreshRecordings();
    list.showListedRecords();
    list.setBounds (getLocalBounds());
}

void RecordingsPage::paint (juce::Graphics& g)
{
    // Shown through while the list is hidden: there is no recording to list.
    const float w = (float) getWidth(), h = (float) getHeight();
    // Font height is a 28th of the page height: a page 560 high gives 20 px text, and the message
    // starts 15 px down in a 120 px box.
    const float c = h / 28.0f;
    const juce::String sans ("<Sans-Serif>");
    const auto regular = juce::Font (sans, "Regular", c);
    const auto text = getThemeColour (2);
    const auto gold = juce::Colour (0xffb29659);

    juce::AttributedString message;
    message.setJustification (juce::Justification::centred);
    message.setWordWrap (juce::AttributedString::byWord);
    message.append ("To view your podcasts either connect and enable ", regular, text);
    message.append ("Podcast Transfer Mode", juce::Font (sans, "Medium", c), gold);
    message.append (" on your ", regular, text);
    message.append (productName, regular, text);
    message.append (" or insert a microSD card into your computer.", regular, text);
    message.draw (g, { 10.0f, 0.75f * c, w - 20.0f, 120.0f });

    if (picture != nullptr)
    {
        // The picture is a square a sixth of the height, centred across and lifted above the
        // middle: h 600 gives s 100 and a top edge at 300 - 100 - 50 = 150.
        const float s = h / 6.0f;
        picture->drawWithin (g, { w / 2.0f - s / 2.0f, h / 2.0f - std::trunc (s) - s / 2.0f, s, s },
                             juce::RectanglePlacement::centred, 1.0f);
    }
}

void RecordingsPage::resized()
{
    list.setBounds (getLocalBounds());
}
