// The rows of the recordings list.

#include "ui/recordings/PodcastMenuCallout.h"
#include "ui/recordings/RecordingsList.h"

#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/widgets/AnchoredCallOut.h"

namespace
{
constexpr int labelIndent = 22;
constexpr int colourStripWidth = 7;
}

RecordingsList::RowComponent::RowComponent (int index, RecordingsList& list)
    : rowIndex (index), owner (&list)
{
    for (auto* label : { &title, &detail, &date })
    {
        label->setFont (juce::Font ("<Sans-Serif>", label == &title ? "Bold" : "Regular", 100.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        // The labels let clicks through, so a click anywhere on the row reaches mouseDown and
        // opens the call-out.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    updateTextColour();
}

void RecordingsList::RowComponent::updateTextColour()
{
    // A highlighted row's text is white over the accent fill; otherwise it takes theme colour 2,
    // and lookAndFeelChanged calls this again when the theme changes.
    const auto text = highlighted ? juce::Colours::white : getThemeColour (2);
    for (auto* label : { &title, &detail, &date })
        label->setColour (juce::Label::textColourId, text);
}

void RecordingsList::RowComponent::lookAndFeelChanged()
{
    updateTextColour();
}

juce::String RecordingsList::RowComponent::detailText (const PodcastRecord& r)
{
    juce::String text (r.channels == 2 ? "Stereo,  " : "Multi-channel,  ");

    const auto s = r.seconds;
    // Worked example: 3725 seconds gives "1h 2m 5s"; 3605 gives "1h 5s", since zero minutes are
    // left out; seconds always show, so 0 gives "0s".
    if (s > 3599)
        text << s / 3600 << "h ";
    if ((s / 60) % 60 != 0)
        text << (s / 60) % 60 << "m ";
    text << s % 60 << "s";

    // Markers are counted over every part's list, so a joined recording shows its total; none adds
    // no marker text.
    size_t markers = 0;
    for (const auto& list : r.markers)
        markers += list.size();

    if (markers > 0)
        text << " , " << (juce::int64) markers << (markers < 2 ? " Marker " : " Markers ");

    return text;
}

void RecordingsList::RowComponent::describeRecording (const PodcastRecord& r)
{
    // The row keeps its own copy, so what it shows stays valid after the list rebuilds its
    // records.
    record = r;
    title.setText (record.title, juce::dontSendNotification);
    detail.setText (detailText (record), juce::dontSendNotification);
    date.setText (record.dateText, juce::dontSendNotification);
    colour = record.colour;
    repaint();
}

void RecordingsList::RowComponent::setHighlighted (bool on)
{
    highlighted = on;
    updateTextColour();
    repaint();
}

void RecordingsList::RowComponent::resized()
{
    // The row is split into three bands of height t: a row 60 high gives t 20 and labels 18 high
    // at y 3, 21 and 41.
    const int w = getWidth(), t = getHeight() / 3;
    const int labelWidth = std::max (w - 4, 0), labelHeight = std::max (t - 2, 0);
    title.setBounds (labelIndent, 3, labelWidth, labelHeight);
    detail.setBounds (labelIndent, t + 1, labelWidth, labelHeight);
    date.setBounds (labelIndent, 2 * t + 1, labelWidth, labelHeight);
}

void RecordingsList::RowComponent::paint (juce::Graphics& g)
{
    // Even rows get a stripe; the highlight fill paints over it.
    if (rowIndex % 2 == 0)
        g.fillAll (isDarkMode() ? juce::Colour (0xff222222) : juce::Colour (0xfff2f2f2));

    if (highlighted)
        g.fillAll (juce::Colour (accentColour));

    // The strip is drawn only when the colour's alpha byte is fully opaque, so the default
    // 0x00ffffff draws none.
    if ((colour >> 24) == 0xff)
    {
        g.setColour (juce::Colour (colour));
        g.fillRect (0, 0, colourStripWidth, getHeight());
    }
}

void RecordingsList::RowComponent::mouseDown (const juce::MouseEvent& e)
{
    // owner is a SafePointer: once the list is gone the selection is skipped, but the call-out
    // still opens.
    if (owner != nullptr)
        owner->selectRowsBasedOnModifierKeys (rowIndex, e.mods, false);

    setHighlighted (true);

    auto callout = std::make_unique<PodcastMenuCallout> (*this, title.getText());
    AnchoredCallOut::launchAsynchronously (std::move (callout), *this);
}

void RecordingsList::RowComponent::downloadRecording()
{
    // Without the list there is no current record to check against the card, so nothing is
    // exported.
    if (owner == nullptr)
        return;

    // The list's own record, should a rebuild have brought it more than this row was shown.
    auto recording = record;
    if (const auto* listed = owner->findRecord (record))
        recording = *listed;

    // Nothing is exported from files that no longer hold the recording shown.
    if (! owner->confirmStillOnCard (recording))
        return;

    PodcastComms::getInstance()->downloadPodcast (recording);
}

void RecordingsList::RowComponent::confirmDelete()
{
    // Everything is taken out of the row first: the deletion rebuilds the list, which may delete
    // this row before the call returns.
    const auto recording = record;
    const juce::Component::SafePointer<RecordingsList> list (owner);

    // With no callback the box blocks until it is answered, and it gives false when it is
    // cancelled, for example when a volume change cancels all modal components.
    const bool confirmed = juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, productName,
                                                               "Are you sure you want to delete " + title.getText() + " ?",
                                                               "Delete", "Cancel", nullptr, nullptr);
    // The list is checked again because it may have been destroyed while the box was up.
    if (confirmed && list != nullptr)
        list->deletePodcast (recording);
}
