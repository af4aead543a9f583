// The soundboard page in a window of its own on the test display (no compositor): what a window
// closed above it uncovers is painted again at once.

#include "ScreenPixel.h"
#include "SoundboardFixture.h"

using namespace soundboardtest;

namespace
{
struct BlackWindow : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};
}

TEST_F (ConnectedSoundboard, WhatAClosedWindowUncoversIsPaintedAgainAtOnce)
{
    page.setBounds (100, 100, 320, 640);
    page.addToDesktop (0);
    page.setVisible (true);
    const juce::Point<int> probe (104, 104);   // the page's margin: its background colour
    const auto isWhite = [&] { return screenPixel (probe.x, probe.y) == juce::Colours::white; };
    ASSERT_TRUE (apptest::pumpUntil (isWhite));

    // A window above it, as a tooltip or the pad editor's call-out is: the display keeps no
    // picture of what lies beneath.
    BlackWindow cover;
    cover.setBounds (90, 90, 60, 60);
    cover.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    cover.setVisible (true);
    ASSERT_TRUE (apptest::pumpUntil ([&] { return screenPixel (probe.x, probe.y) == juce::Colours::black; }));

    // Closed, then the pointer asked for, as a tooltip's timer does: the display's answer brings
    // the page's exposure along with it.
    cover.removeFromDesktop();
    juce::ignoreUnused (juce::Desktop::getMousePosition());

    EXPECT_TRUE (apptest::pumpUntil (isWhite, 3000)) << "the uncovered area stayed unpainted";
    page.removeFromDesktop();
}
