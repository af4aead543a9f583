/*
 * Pixel and geometry tests of VantLookAndFeel. Most tests install a theme with ScopedTheme; others
 * build a look and feel directly. Each draws a framework component through snapshot, or one
 * look-and-feel call through drawn, then reads single pixels or counts pixels of an exact colour.
 * The hexadecimal constants are the themes' exact colours, so any palette change must be mirrored
 * here. Several checks depend on the look and feel fixing its colours when it is built.
 */
#include "GuiTestSupport.h"

#include "ui/lookandfeel/ThemeColours.h"

#include <gtest/gtest.h>

using juce::Colour;

namespace
{
TEST (VantLookAndFeel, LabelsTakeTheThemeOfTheLookAndFeelTheyWereBuiltIn)
{
    struct Case
    {
        bool dark;
        const char* background;
        juce::uint32 text;
    };

    // Dark: background 282828 with text cccccc. Light: white with text 3f4041.
    for (const auto& c : { Case { true, "ff282828", 0xffcccccc }, Case { false, "ffffffff", 0xff3f4041 } })
    {
        SCOPED_TRACE (c.dark ? "dark" : "light");
        ScopedTheme theme (c.dark);
        // With the "info" id the font is 0.75 of the 60-pixel height, the 45 pixels that the
        // comment below relies on.
        juce::Label label ({}, "HIH");
        label.setComponentID ("info");
        label.setSize (200, 60);

        const auto image = snapshot (label);
        EXPECT_EQ (hexAt (image, 1, 1), c.background);

        // Thick stems of a 45-pixel font reach the text colour itself.
        EXPECT_GT (countPixels (image, image.getBounds(), [&] (Colour p) { return p.getARGB() == c.text; }), 20);
    }

    // older is built while dark and keeps the dark colours after the mode changes. This shows that
    // colours are fixed at construction, not looked up when drawn.
    setDarkMode (true);
    VantLookAndFeel older;
    setDarkMode (false);
    VantLookAndFeel newer;
    EXPECT_EQ (older.findColour (juce::Label::backgroundColourId).getARGB(), 0xff282828u);
    EXPECT_EQ (older.findColour (juce::Label::textColourId).getARGB(), 0xffccccccu);
    EXPECT_EQ (newer.findColour (juce::Label::backgroundColourId).getARGB(), 0xffffffffu);
    // The popup highlight is checked only on the light look and feel.
    EXPECT_EQ (newer.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff3081d4u);
}

TEST (VantLookAndFeel, LabelFontHeightDependsOnlyOnTheInfoId)
{
    VantLookAndFeel lf;

    struct Case
    {
        const char* id;
        int height;
        float fontHeight;
    };

    // With "info" the font height is 0.75 of the label's height (40 gives 30, 20 gives 15). Any
    // other id gives 16 at every height.
    for (const auto& c : { Case { "info", 40, 30.0f }, Case { "info", 20, 15.0f }, Case { "", 40, 16.0f },
                           Case { "other", 10, 16.0f } })
    {
        juce::Label label;
        label.setComponentID (c.id);
        label.setSize (100, c.height);
        EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), c.fontHeight) << c.id << " " << c.height;
    }
}

TEST (VantLookAndFeel, TextButtonFills)
{
    ScopedTheme theme (true);

    struct Case
    {
        const char* what;
        juce::Button::ButtonState state;
        bool enabled;
        juce::uint32 colour;
        juce::uint32 centre;
    };

    // A colour of 0 leaves buttonColourId unset. A red button colour still presses to 666666. A
    // disabled button keeps the normal fill at alpha 0x80.
    const Case cases[] {
        { "normal", juce::Button::buttonNormal, true, 0, 0xff282828 },
        { "pressed", juce::Button::buttonDown, true, 0, 0xff666666 },
        { "pressed red", juce::Button::buttonDown, true, 0xffff0000, 0xff666666 },
        { "hovered changes nothing", juce::Button::buttonOver, true, 0, 0xff282828 },
        { "disabled is half transparent", juce::Button::buttonNormal, false, 0, 0x80282828 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TextButton button;
        button.setSize (80, 30);
        button.setEnabled (c.enabled);

        if (c.colour != 0)
            button.setColour (juce::TextButton::buttonColourId, Colour (c.colour));

        // Forces the state directly, with no mouse events.
        button.setState (c.state);
        // (40, 15) is the centre of the 80 × 30 button.
        const auto centre = snapshot (button).getPixelAt (40, 15);
        const Colour expected (c.centre);

        // Half-transparent pixels lose a little precision in the image: compare channel by channel.
        EXPECT_NEAR (centre.getAlpha(), expected.getAlpha(), 1);
        EXPECT_NEAR (centre.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (centre.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (centre.getBlue(), expected.getBlue(), 2);
    }
}

TEST (VantLookAndFeel, TextButtonTextIsHalfTheHeightUnlessItsIdIsMS)
{
    ScopedTheme theme (true);

    const auto capHeight = [] (const char* id)
    {
        juce::TextButton button ("H");
        button.setComponentID (id);
        button.setSize (200, 30);
        // A black fill lets inkBounds treat every non-black pixel inside the outline as text.
        button.setColour (juce::TextButton::buttonColourId, Colour (0xff000000));
        // Inside the outline, only the text differs from the black fill.
        return inkBounds (snapshot (button).getClippedImage ({ 10, 3, 180, 24 }), Colour (0xff000000)).getHeight();
    };

    const auto normal = capHeight ("");
    // The test expects the "MS" id to give about twice the cap height of the plain button, within
    // 0.3.
    const auto large = capHeight ("MS");
    EXPECT_GT (normal, 5);
    EXPECT_NEAR ((double) large / normal, 2.0, 0.3);
}

TEST (VantLookAndFeel, ToggleButtonsDrawTheirBoxOrIndicator)
{
    ScopedTheme theme (false);

    struct Case
    {
        const char* what;
        const char* name;
        const char* text;
        bool on;
        int probeX, probeY;
        const char* expected;
    };

    // With text, the box is probed at x = 95 near the right end; with no text, the indicator is
    // probed at its centre, x = 50. The name "ALERT" turns a lit indicator red, while an unlit one
    // looks the same with either name. The indicator has a white rim at x = 1 and a black edge at
    // x = 0.
    const Case cases[] {
        { "box on", "", "Sync", true, 95, 10, "ff42ff00" },
        { "box off", "", "Sync", false, 95, 10, "ff002800" },
        { "indicator on", "", "", true, 50, 10, "ff42ff00" },
        { "alert indicator on", "ALERT", "", true, 50, 10, "ffff0000" },
        { "indicator off", "ALERT", "", false, 50, 10, "ff002800" },
        { "indicator rim on", "", "", true, 1, 10, "ffffffff" },
        { "indicator edge", "", "", true, 0, 10, "ff000000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ToggleButton button (c.text);
        button.setName (c.name);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setSize (100, 20);
        EXPECT_EQ (hexAt (snapshot (button), c.probeX, c.probeY), c.expected);
    }
}

TEST (VantLookAndFeel, ComboBoxHasNoBackgroundAndNoArrowWhileDisabled)
{
    ScopedTheme theme (true);
    // The arrow is the only part drawn in exactly dddddd.
    const auto isArrow = [] (Colour p) { return p.getARGB() == 0xffdddddd; };

    for (const bool enabled : { true, false })
    {
        juce::ComboBox box;
        box.setSize (120, 24);
        box.setEnabled (enabled);
        const auto image = snapshot (box);

        EXPECT_EQ (image.getPixelAt (60, 12).getAlpha(), 0) << "no filled background";
        // The left edge carries the outline at alpha 0xb2, even though the centre is left
        // unfilled.
        EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0xb2) << "the outline";
        // The arrow is looked for only in the rightmost 30 pixels, and must be there exactly when
        // the box is enabled.
        EXPECT_EQ (countPixels (image, { 90, 0, 30, 24 }, isArrow) > 0, enabled);
    }
}

TEST (VantLookAndFeel, TooltipBoundsAndFill)
{
    VantLookAndFeel lf;
    const juce::Rectangle<int> screen (0, 0, 1000, 800);

    const auto small = lf.getTooltipBounds ("Clear the sound on this pad", { 100, 100 }, screen);
    // The tip is placed 24 right of and 6 below the mouse: (100, 100) gives (124, 106).
    EXPECT_EQ (small.getPosition(), juce::Point<int> (124, 106));
    EXPECT_GT (small.getWidth(), 14);
    EXPECT_LE (small.getWidth(), 514);

    const auto flipped = lf.getTooltipBounds ("Clear the sound on this pad", { 900, 700 }, screen);
    // Near the bottom-right corner, the tip flips to end 12 left of and 6 above the mouse.
    EXPECT_EQ (flipped.getRight(), 900 - 12);
    EXPECT_EQ (flipped.getBottom(), 700 - 6);

    // 600 characters at the screen's right edge: the tip must wrap and move inside the screen.
    const auto longTip = lf.getTooltipBounds (juce::String::repeatedString ("Press and hold for 3 seconds. ", 20), { 990, 10 }, screen);
    EXPECT_LE (longTip.getWidth(), 514) << "lines are balanced at most 500 wide";
    EXPECT_TRUE (screen.contains (longTip));

    const auto image = drawn (small.getWidth(), small.getHeight(), [&] (juce::Graphics& g)
                              { lf.drawTooltip (g, "Clear the sound on this pad", small.getWidth(), small.getHeight()); });
    EXPECT_EQ (hexAt (image, 0, 0), "ff444444") << "no outline, square corners";
    EXPECT_EQ (hexAt (image, 1, small.getHeight() / 2), "ff444444");
}

TEST (VantLookAndFeel, ProgressBarWithKnownProgressFillsItsShareWithDarkerStripes)
{
    ScopedTheme theme (true);
    double value = 0.5;
    juce::ProgressBar bar (value);

    // The progress is passed straight to the call, so the bar's own value plays no part here.
    const auto image = drawn (200, 20, [&] (juce::Graphics& g) { theme.lookAndFeel().drawProgressBar (g, bar, 200, 20, 0.5, {}); });
    const auto isFill = [] (Colour p) { return p.getARGB() == 0xff009900; };
    const auto isStripe = [] (Colour p) { return p.getARGB() == 0xff007a00; };

    // At 0.5, x = 101 to 199 is all background 999999: 99 × 20 = 1980 pixels.
    EXPECT_EQ (countPixels (image, { 101, 0, 99, 20 }, [] (Colour p) { return p.getARGB() == 0xff999999; }), 99 * 20);
    // The filled half holds both the fill and the darker stripe colour.
    EXPECT_GT (countPixels (image, { 0, 0, 100, 20 }, isFill), 100);
    EXPECT_GT (countPixels (image, { 0, 0, 100, 20 }, isStripe), 100);
}

TEST (VantLookAndFeel, ProgressBarWithUnknownProgressShowsStripesInsideARoundedShape)
{
    ScopedTheme theme (true);
    double value = -1.0;
    juce::ProgressBar bar (value);

    const auto image = drawn (200, 20, [&] (juce::Graphics& g) { theme.lookAndFeel().drawProgressBar (g, bar, 200, 20, -1.0, {}); });
    const auto isBackground = [] (Colour p) { return p.getARGB() == 0xff999999; };

    // Each 2 × 2 corner stays background, which only a rounded shape gives.
    EXPECT_EQ (countPixels (image, { 0, 0, 2, 2 }, isBackground), 4) << "the rounded ends keep the corners clear";
    EXPECT_EQ (countPixels (image, { 198, 18, 2, 2 }, isBackground), 4);
    EXPECT_GT (countPixels (image, { 20, 0, 160, 20 }, [&] (Colour p) { return ! isBackground (p); }), 500);
}

TEST (VantLookAndFeel, ProgressBarShimmerSweepsThenRests)
{
    ScopedTheme theme (true);
    double value = 0.0;
    juce::ProgressBar bar (value);
    auto& lf = theme.lookAndFeel();
    // Each paint advances the shimmer, so the look and feel keeps the shimmer's position between
    // calls.
    const auto paint = [&] { return drawn (200, 10, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 200, 10, 0.0, {}); }); };
    const auto highlighted = [] (const juce::Image& image)
    { return countPixels (image, image.getBounds(), [] (Colour p) { return p.getARGB() != 0xff999999; }); };

    // The position starts at -0.5 and moves 0.035 per paint: paint 15 is at 0.025, paint 43 at 0.995.
    for (int paintNumber = 1; paintNumber <= 60; ++paintNumber)
    {
        const auto image = paint();
        // For example, paint 30 is at −0.5 + 29 × 0.035 = 0.515, so the bright pixel is probed at
        // x = 103.
        const auto position = -0.5f + 0.035f * (float) (paintNumber - 1);

        // Positions near either end fall in neither branch and are left unchecked; paint 15, at
        // 0.025, is one of them.
        if (position > 0.05f && position < 0.95f)
        {
            EXPECT_GT (highlighted (image), 0) << paintNumber;
            EXPECT_GT (image.getPixelAt ((int) (position * 200.0f), 5).getBrightness(), Colour (0xff999999).getBrightness()) << paintNumber;
        }
        else if (position < -0.01f || position > 1.01f)
        {
            EXPECT_EQ (highlighted (image), 0) << paintNumber;
        }
    }
}

TEST (VantLookAndFeel, ZeroSizedProgressBarsAndSlidersDrawNothing)
{
    ScopedTheme theme (true);
    auto& lf = theme.lookAndFeel();
    double value = 0.5;
    juce::ProgressBar bar (value);
    juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);

    const auto image = drawn (20, 20, [&] (juce::Graphics& g)
    {
        for (const auto progress : { 0.5, -1.0 })
        {
            // Each call gets one zero dimension, for both a known and an unknown progress.
            lf.drawProgressBar (g, bar, 0, 10, progress, "50%");
            lf.drawProgressBar (g, bar, 10, 0, progress, "50%");
        }

        lf.drawRotarySlider (g, 0, 0, 0, 10, 0.5f, 1.0f, 5.0f, rotary);
        lf.drawRotarySlider (g, 0, 0, 10, 0, 0.5f, 1.0f, 5.0f, rotary);
        lf.drawLinearSlider (g, 0, 0, 0, 10, 5.0f, 0.0f, 10.0f, juce::Slider::LinearVertical, vertical);
        lf.drawLinearSlider (g, 0, 0, 10, 0, 5.0f, 0.0f, 10.0f, juce::Slider::LinearVertical, vertical);
    });

    // Any visible pixel means one of the zero-sized calls drew something.
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (Colour p) { return p.getAlpha() != 0; }), 0);
}

TEST (VantLookAndFeel, LinearSliders)
{
    ScopedTheme theme (true);
    auto& lf = theme.lookAndFeel();

    struct Case
    {
        const char* what;
        const char* componentId;
        double value;
        const char* thumbCentre;
    };

    // A component id that reads as an opaque colour, with or without "#", colours the thumb. An
    // empty or fully transparent id makes the thumb follow the value instead: black at 0, white at
    // 100.
    const Case cases[] {
        { "opaque green id", "ff00ff00", 50.0, "ff00ff00" },
        { "id with separators", "#ff00ff00", 0.0, "ff00ff00" },
        { "empty id at 0 is black", "", 0.0, "ff000000" },
        { "empty id at 100 is white", "", 100.0, "ffffffff" },
        { "transparent id falls back to grey", "0000ff00", 100.0, "ffffffff" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setRange (0.0, 100.0);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setComponentID (c.componentId);
        slider.setSize (30, 200);

        const auto image = drawn (30, 200, [&] (juce::Graphics& g)
                                  { lf.drawLinearSlider (g, 0, 0, 30, 200, 100.0f, 200.0f, 0.0f, juce::Slider::LinearVertical, slider); });
        EXPECT_EQ (hexAt (image, 15, 100), c.thumbCentre);
        EXPECT_EQ (hexAt (image, 15, 20), "ffd3d3d3") << "the track";
    }

    // A horizontal linear slider is expected to draw nothing at all.
    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    horizontal.setSize (200, 30);
    const auto image = drawn (200, 30, [&] (juce::Graphics& g)
                              { lf.drawLinearSlider (g, 0, 0, 200, 30, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, horizontal); });
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (Colour p) { return p.getAlpha() != 0; }), 0);
}

TEST (VantLookAndFeel, TwoSidedRotarySliderArcGrowsFromTwelveOClock)
{
    ScopedTheme theme (true);

    struct Case
    {
        double value;
        const char* threeOClock;
        const char* nineOClock;
    };

    // At 0 neither side is lit. +12 lights the gold arc at three o'clock, and −12 lights it at
    // nine o'clock.
    for (const auto& c : { Case { 0.0, "ffffffff", "ffffffff" }, Case { 12.0, "ffffd700", "ffffffff" },
                           Case { -12.0, "ffffffff", "ffffd700" } })
    {
        SCOPED_TRACE (c.value);
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange (-12.0, 12.0);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setSize (100, 100);

        const auto image = snapshot (slider);
        // (94, 50) and (5, 50) lie on the arc's right and left ends in the 100 × 100 knob.
        EXPECT_EQ (hexAt (image, 94, 50), c.threeOClock);
        EXPECT_EQ (hexAt (image, 5, 50), c.nineOClock);
    }
}

TEST (VantLookAndFeel, SliderLayoutMovesTheValueBox)
{
    VantLookAndFeel lf;

    struct Case
    {
        const char* what;
        juce::Slider::SliderStyle style;
        const char* componentId;
        juce::Rectangle<int> expectedBox;
    };

    // The vertical box is 44 wide and 22 high. Centred it would sit at (60 − 44) / 2 = 8; shifted
    // 8 left, it sits at 0. The trim slider stays at 8. The rotary box sits inside the knob.
    const Case cases[] {
        { "vertical: 44 wide, 2 higher, 8 left, 3 up", juce::Slider::LinearVertical, "", { 0, 77, 44, 22 } },
        { "trim slider stays centred", juce::Slider::LinearVertical, "TrimSlider", { 8, 77, 44, 22 } },
        { "rotary: inside the knob", juce::Slider::RotaryHorizontalVerticalDrag, "", { 9, 36, 42, 29 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Slider slider (c.style, juce::Slider::TextBoxBelow);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
        slider.setComponentID (c.componentId);
        slider.setSize (60, 100);

        const auto layout = lf.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.expectedBox);

        if (slider.isRotary())
        {
            // A rotary slider keeps the whole component, with the value box drawn over the knob.
            EXPECT_EQ (layout.sliderBounds, slider.getLocalBounds());
        }
    }
}

TEST (VantLookAndFeel, AlertBoxButtonsAndBackground)
{
    ScopedTheme theme (true);
    juce::AlertWindow alert ("Halvex Pro", "Are you sure?", juce::MessageBoxIconType::QuestionIcon);
    alert.addButton ("OK", 1);
    alert.addButton ("Cancel", 0);
    alert.addButton ("Other", 2);

    EXPECT_EQ (alert.getNumButtons(), 3);
    const auto button = [&] (const juce::String& text) -> juce::TextButton*
    {
        for (auto* child : alert.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    };

    auto* cancel = button ("Cancel");
    auto* ok = button ("OK");
    ASSERT_NE (cancel, nullptr);
    ASSERT_NE (ok, nullptr);
    // In the dark theme "Cancel" is light grey d3d3d3 and "OK" keeps the page colour 282828. Both
    // are 80 × 40.
    EXPECT_EQ (cancel->findColour (juce::TextButton::buttonColourId).getARGB(), 0xffd3d3d3u);
    EXPECT_EQ (ok->findColour (juce::TextButton::buttonColourId).getARGB(), 0xff282828u);
    EXPECT_EQ (cancel->getWidth(), 80);
    EXPECT_EQ (ok->getHeight(), 40);

    const auto image = snapshot (alert);
    // Just inside the top-right corner, the box is white even in the dark theme.
    EXPECT_EQ (hexAt (image, alert.getWidth() - 4, 4), "ffffffff");
    EXPECT_EQ (hexAt (image, alert.getWidth() / 2, 0), hex (alert.findColour (juce::AlertWindow::outlineColourId)));
}

TEST (VantLookAndFeel, CallOutShadowIsMadeOnceAndTheFillFollowsTheTheme)
{
    for (const bool dark : { true, false })
    {
        ScopedTheme theme (dark);
        juce::Component parent, content;
        parent.setSize (400, 300);
        content.setSize (100, 60);
        juce::CallOutBox box (content, { 150, 150, 10, 10 }, &parent);

        juce::Path shape;
        shape.addRectangle (box.getLocalBounds().toFloat().reduced (30.0f));
        juce::Image cached;

        auto image = drawn (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
                            { theme.lookAndFeel().drawCallOutBoxBackground (box, g, shape, cached); });
        // The first call fills the empty cache image with the shadow.
        ASSERT_TRUE (cached.isValid());
        const auto* firstShadow = cached.getPixelData();

        image = drawn (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
                       { theme.lookAndFeel().drawCallOutBoxBackground (box, g, shape, cached); });
        // The same pixel data means the second call drew the stored shadow instead of making a new
        // one.
        EXPECT_EQ (cached.getPixelData(), firstShadow) << "the shadow image is reused";

        const auto centre = box.getLocalBounds().getCentre();
        EXPECT_EQ (hexAt (image, centre.x, centre.y), dark ? "ff282828" : "ffffffff");
        // x = 25 lies inside the 30-pixel margin left around the shape, where only the shadow can
        // reach.
        EXPECT_GT (image.getPixelAt (25, centre.y).getAlpha(), 0) << "shadow around the shape";
    }
}

TEST (VantLookAndFeel, ACallOutOfItsOwnOnADesktopWithoutSemiTransparencyIsOpaque)
{
    if (juce::Desktop::canUseSemiTransparentWindows())
        GTEST_SKIP() << "this desktop shows semi-transparent windows";

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        ScopedTheme theme (dark);
        juce::Component content;
        content.setSize (100, 60);
        // With no parent, the box goes on the desktop as a window of its own.
        juce::CallOutBox box (content, { 300, 300, 10, 10 }, nullptr);
        ASSERT_TRUE (box.isOnDesktop());

        // What would show black: any pixel not fully opaque. Around the shape, the page colour.
        const auto image = snapshot (box);
        EXPECT_EQ (countPixels (image, image.getBounds(), [] (Colour p) { return p.getAlpha() != 0xff; }), 0);

        // Each corner, outside the callout's shape, shows the page colour.
        for (const auto& corner : { juce::Point<int> (0, 0), { image.getWidth() - 1, 0 }, { 0, image.getHeight() - 1 },
                                    { image.getWidth() - 1, image.getHeight() - 1 } })
            EXPECT_EQ (hexAt (image, corner.x, corner.y), dark ? "ff282828" : "ffffffff");
    }
}

TEST (VantLookAndFeel, ScrollBarAndMenuBar)
{
    ScopedTheme theme (true);

    juce::ScrollBar scrollBar (true);
    scrollBar.setSize (12, 200);
    scrollBar.setRangeLimits (0.0, 100.0);
    scrollBar.setCurrentRange (0.0, 50.0);
    const auto bar = snapshot (scrollBar);
    // The thumb covers range 0 to 50 of 100, the top half, so y = 40 is on it and y = 180 is on
    // the track.
    EXPECT_EQ (hexAt (bar, 6, 40), "ffcccccc");
    EXPECT_EQ (bar.getPixelAt (6, 180).getAlpha(), 0) << "transparent track";

    // Two names and empty menus are enough for the bar to draw.
    struct Menus : juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override                { return { "File", "Options" }; }
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
        void menuItemSelected (int, int) override {}
    } model;

    juce::MenuBarComponent menuBar (&model);
    menuBar.setSize (300, 24);
    const auto menu = snapshot (menuBar);
    // x = 290 lies past both menu names, so only the bar is drawn there. Its top and bottom rows
    // are the page colour contrasted by 0.15, and its middle is the page colour itself.
    EXPECT_EQ (hexAt (menu, 290, 0), hex (Colour (0xff282828).contrasting (0.15f)));
    EXPECT_EQ (hexAt (menu, 290, 23), hexAt (menu, 290, 0));
    EXPECT_EQ (hexAt (menu, 290, 12), "ff282828");
}
}
