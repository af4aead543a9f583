/*
 * Draws one soundboard pad and keeps its name, colour and stored sound size, the size coming from
 * the console model through refreshFromModel. The pad's console index is worked out from the
 * shared current bank at each call, so the same pad object serves every bank. setName and
 * setColour can send an edit to the console, while values read back from the model are applied
 * without sending. A click on a pad holding a sound opens its editor, and the load button of an
 * empty pad asks for audio files. File drags are cut down to audio files and show archives before
 * the listeners hear of them.
 */
#include "ui/soundboard/SoundboardPad.h"

#include "device/ConsoleName.h"
#include "device/CurrentBank.h"
#include "device/PadData.h"
#include "device/PadIndex.h"
#include "device/PodcastComms.h"
#include "files/VantAudioFormatManager.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/soundboard/DroppedFiles.h"
#include "ui/soundboard/FileNamedPads.h"
#include "ui/soundboard/SoundboardIcons.h"
#include "ui/soundboard/SoundboardPadEditor.h"
#include "ui/utils/ColourPalettes.h"
#include "ui/widgets/AnchoredCallOut.h"

#include <algorithm>
#include <cmath>

namespace
{
// Face colour of a pad with no sound; the stored colour is not drawn then.
constexpr juce::uint32 emptyFaceColour = 0xff888888;

// Room kept between the name and the sides of the face.
constexpr float textInset = 2.0f;

// Weighted brightness in 0..1. The weights sum to 1, so white gives sqrt (1) = 1, and a grey of
// 0.5 on every channel gives 0.5.
float perceivedBrightness (juce::Colour c)
{
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
}

// Load button images: white while idle and hovered, black while pressed.
SoundboardPad::SoundboardPad (int number)
    : padNumber (number)
{
    const auto white = SoundboardIcons::create (SoundboardIcons::Icon::loadSound, juce::Colours::white);
    const auto black = SoundboardIcons::create (SoundboardIcons::Icon::loadSound);
    loadButton.setImages (white.get(), white.get(), black.get());
    addAndMakeVisible (loadButton);
    loadButton.addListener (this);
    setOpaque (false);
}

// Reads currentBank at each call, so after a bank change the same pad yields another console
// index.
int SoundboardPad::getPadIndex() const noexcept
{
    return PadIndex::make (currentBank.load(), padNumber);
}

//==============================================================================
void SoundboardPad::setName (const juce::String& text, bool sendToConsole)
{
    // The comparison is made after cutting, so a text that cuts to the stored name sends nothing;
    // the drop hint is cleared either way.
    const auto cut = ConsoleName::fit (text);
    dropHint.clear();

    if (cut == name)
        return;

    name = cut;
    repaint();

    if (sendToConsole)
        PodcastComms::getInstance()->setPadName (getPadIndex(), name);
}

void SoundboardPad::setDropHint (const juce::String& text)
{
    // updateLoadButtonVisibility hides the load button while a hint is shown, and shows it again
    // on an empty pad once the hint is cleared.
    dropHint = ConsoleName::fit (text);
    updateLoadButtonVisibility();
    repaint();
}

void SoundboardPad::setColour (juce::Colour newColour, bool sendToConsole)
{
    // An equal colour returns before anything is repainted or sent.
    if (newColour == colour)
        return;

    colour = newColour;
    repaint();

    if (sendToConsole)
        PodcastComms::getInstance()->setPadColour (getPadIndex(), colour, true);
}

void SoundboardPad::refreshFromModel (bool connected)
{
    if (connected)
    {
        // The model's colour and name are applied without sending, so the console is not told back
        // what it reported.
        const auto record = PodcastComms::getInstance()->getShowData().getPad (getPadIndex());
        soundSize = record.jingleSize;

        if (juce::Colour (record.colour) != colour)
        {
            colour = juce::Colour (record.colour);
            repaint();
        }

        setName (record.name, false);
    }
    else
    {
        if (colour != juce::Colour (PadData::defaultColour))
        {
            colour = juce::Colour (PadData::defaultColour);
            repaint();
        }

        soundSize = 0;
    }

    // An empty pad shows no name, whatever the model holds.
    if (soundSize == 0)
        setName ({}, false);

    loadButton.setVisible (soundSize < 1);
    // Disabled, the pad refuses clicks (mouseDown) and file drags (isInterestedInFileDrag).
    setEnabled (connected);
    setAlpha (connected ? 1.0f : 0.5f);
    repaint();
}

void SoundboardPad::updateLoadButtonVisibility()
{
    loadButton.setVisible (dropHint.isEmpty() && soundSize < 1);
}

//==============================================================================
void SoundboardPad::paint (juce::Graphics& g)
{
    // The face sits 5 pixels inside every side, clamped at zero for tiny pads: a 100 by 100 pad
    // gets a 90 by 90 face at (5, 5).
    const auto face = juce::Rectangle<int> (5, 5, std::max (getWidth() - 10, 0), std::max (getHeight() - 10, 0));
    juce::Colour textColour = juce::Colours::white;

    if (soundSize < 1)
    {
        g.setColour (juce::Colour (emptyFaceColour));
        g.fillRoundedRectangle (face.toFloat(), 5.0f);
    }
    else
    {
        // The face shows the palette colour nearest the stored one. Text turns black at brightness
        // 0.7 or above; the empty grey 0x88 (about 0.53) keeps white text.
        const auto drawnColour = nearestPaletteColour (colour);
        g.setColour (drawnColour);
        g.fillRoundedRectangle (face.toFloat(), 5.0f);

        // Only the white console colour is this bright: it gets an outline against the page.
        if (perceivedBrightness (colour) > 0.95f)
        {
            g.setColour (juce::Colour (isDarkMode() ? 0xffddddddu : 0xffaaaaaau));
            g.drawRoundedRectangle (face.toFloat(), 5.0f, 1.0f);
        }

        // The text follows the colour actually drawn: a colour far from every console colour is
        // drawn black, however light the stored value is.
        textColour = perceivedBrightness (drawnColour) >= 0.7f ? juce::Colours::black : juce::Colours::white;
    }

    // A word too wide for the face at the pad's font makes the font smaller rather than lose its
    // end: a name may be one 12-character word.
    const auto text = dropHint.isNotEmpty() ? dropHint : name;
    // Font height is 16% of the pad height, so a 100-pixel pad starts at 16 pixels.
    juce::Font font ("<Sans-Serif>", "Medium", 0.16f * (float) getHeight());
    const auto room = (float) face.getWidth() - 2.0f * textInset;
    auto widest = 0.0f;

    for (const auto& word : juce::StringArray::fromTokens (text, false))
        widest = std::max (widest, font.getStringWidthFloat (word));

    // The font is scaled so the widest word just fits. A 90-pixel face gives room 86, and a widest
    // word of 120 pixels turns height 16 into 16 * 86 / 120 ≈ 11.5.
    if (widest > room && room > 0.0f)
        font.setHeight (font.getHeight() * room / widest);

    g.setColour (textColour);
    g.setFont (font);
    // Up to four lines, with no horizontal squeezing (minimum scale 1.0).
    g.drawFittedText (text, face.reduced ((int) textInset, 0), juce::Justification::centred, 4, 1.0f);
}

void SoundboardPad::resized()
{
    // The button covers the whole pad, so it takes the clicks on an empty pad; the edge indent of
    // 80 keeps its icon small.
    loadButton.setBounds (getLocalBounds());
    loadButton.setEdgeIndent (80);
}

void SoundboardPad::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled() || soundSize < 1)
        return;

    // The editor gets this pad and reads and writes it directly.
    AnchoredCallOut::launchAsynchronously (std::make_unique<SoundboardPadEditor> (this), *this);
}

void SoundboardPad::buttonClicked (juce::Button* button)
{
    if (button == &loadButton)
    {
        const FileNamedPads naming;
        PodcastComms::getInstance()->choosePadAudioFiles (getPadIndex());
    }
}

//==============================================================================
bool SoundboardPad::isAccepted (const juce::String& path)
{
    // The audio wildcard ("*.wav;*.aiff;...") and show archives, compared without regard to case.
    static const auto patterns = []
    {
        // Built once on first use and kept for the rest of the run, so the format list is read
        // only at that first call.
        auto list = juce::StringArray::fromTokens (VantAudioFormatManager::getInstance()->getWildcardForAllFormats()
                                                       .toLowerCase(), ";", "");
        list.trim();
        list.add ("*" + DroppedFiles::showExtension);
        return list;
    }();

    return patterns.contains (DroppedFiles::patternOf (path));
}

juce::StringArray SoundboardPad::getAcceptedFiles (const juce::StringArray& files) const
{
    juce::StringArray accepted;

    for (const auto& path : files)
        if (isAccepted (path))
            accepted.add (path);

    return accepted;
}

bool SoundboardPad::isInterestedInFileDrag (const juce::StringArray& files)
{
    // No drag is taken while any modal component, such as an open editor's call-out, is up.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 || ! isEnabled())
        return false;

    // One accepted path is enough; the rest are filtered again before the listeners see them.
    return std::any_of (files.begin(), files.end(), isAccepted);
}

void SoundboardPad::fileDragEnter (const juce::StringArray& files, int, int)
{
    const auto accepted = getAcceptedFiles (files);
    // Listeners get only the accepted paths, which may be fewer than were dragged.
    listeners.call ([&] (Listener& l) { l.padFileDragEnter (this, accepted); });
}

void SoundboardPad::fileDragExit (const juce::StringArray& files)
{
    const auto accepted = getAcceptedFiles (files);
    listeners.call ([&] (Listener& l) { l.padFileDragExit (this, accepted); });
}

void SoundboardPad::filesDropped (const juce::StringArray& files, int, int)
{
    const auto accepted = getAcceptedFiles (files);
    listeners.call ([&] (Listener& l) { l.padFilesDropped (this, accepted); });
}
