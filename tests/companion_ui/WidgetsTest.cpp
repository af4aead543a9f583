/*
 * Tests the widgets by calling their mouse and key handlers directly with synthetic events, then
 * checking their state, their listener and change messages, and pixels in rendered snapshots. Each
 * case builds its own widget, so selection and listeners never carry over from one case to the
 * next. Pixel checks compare hex ARGB strings at fixed points, so they depend on the exact sizes
 * set here. The text-widget tests put their components on the desktop first, because the editors
 * must be able to take focus.
 */
#include "GuiTestSupport.h"

#include "ui/utils/ColourPalettes.h"
#include "ui/widgets/CenteredEditableLabel.h"
#include "ui/widgets/CenteredTextEditor.h"
#include "ui/widgets/ColourSwatchPicker.h"
#include "ui/widgets/FileLabel.h"
#include "ui/widgets/SegmentedControl.h"

#include <gtest/gtest.h>

#include <vector>

using juce::Colour;

namespace
{
// Stores (listener id, new index) pairs in one shared vector, so a test can check both which
// listeners were called and in what order.
struct RecordingListener : SegmentedControl::Listener
{
    RecordingListener (std::vector<std::pair<int, int>>& callsToUse, int idToUse) : calls (callsToUse), id (idToUse) {}

    void segmentChanged (SegmentedControl*, int newIndex) override { calls.emplace_back (id, newIndex); }

    // A reference: the vector must outlive the listener. In the test, both live in the same loop
    // body.
    std::vector<std::pair<int, int>>& calls;
    int id;
};

// A release that lands outside the control, or on the segment already selected, leaves the
// selection alone and calls no listener. A release on a disabled control does the same.
TEST (SegmentedControl, ReleasesChooseOnlyAnotherSegmentInsideTheControl)
{
    ScopedTheme theme (true);

    struct Case
    {
        const char* what;
        float x, y;
        bool enabled;
        int expectedSelection;   // the selection starts at 0
        // Whether both listeners are expected to hear the change.
        bool told;
    };

    // 3 segments over 300 pixels: 0-99, 100-199, 200-299.
    const Case cases[] {
        { "on the selected segment", 50.0f, 20.0f, true, 0, false },
        { "on the second segment", 150.0f, 20.0f, true, 1, true },
        { "on the last pixel", 299.5f, 20.0f, true, 2, true },
        { "right of the control", 320.0f, 20.0f, true, 0, false },
        { "far right of the control", 700.0f, 20.0f, true, 0, false },
        { "left of the control", -20.0f, 20.0f, true, 0, false },
        { "below the control", 150.0f, 60.0f, true, 0, false },
        { "while disabled", 150.0f, 20.0f, false, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh control for each case, so the selection starts at 0 as the cases assume.
        SegmentedControl control ("page");
        control.segments = { "Sounds", "Podcasts", "Other" };
        control.setSize (300, 40);
        control.setEnabled (c.enabled);

        std::vector<std::pair<int, int>> calls;
        RecordingListener first (calls, 1), second (calls, 2);
        control.addListener (&first);
        control.addListener (&second);

        control.mouseUp (mouseEventAt (control, c.x, c.y));

        EXPECT_EQ (control.selectedSegment, c.expectedSelection);

        using Calls = std::vector<std::pair<int, int>>;
        // Listeners are expected newest first. For example, a release at x = 150 selects segment 1
        // and should give {{2, 1}, {1, 1}}.
        const auto expectedCalls = c.told ? Calls { { 2, c.expectedSelection }, { 1, c.expectedSelection } } : Calls {};
        EXPECT_EQ (calls, expectedCalls)
            << "every listener once, last registered first";
    }
}

// The index is x divided by the segment width (width / count). With 200 pixels and 4 segments that
// width is 50: 49.9 gives 0, 50 gives 1 and 199 gives 3.
TEST (SegmentedControl, SegmentIndexFollowsTheWidth)
{
    SegmentedControl control ("style");
    EXPECT_EQ (control.getSegmentAt (10.0f), -1) << "no width, no segments";

    control.segments = { "Latch", "Pause", "Replay", "Play" };
    control.setSize (200, 40);

    // x = 200 gives 4, one past the last segment. The test pins that the result is not clamped.
    for (const auto& [x, index] : { std::pair { 0.0f, 0 }, { 49.9f, 0 }, { 50.0f, 1 }, { 199.0f, 3 }, { 200.0f, 4 } })
        EXPECT_EQ (control.getSegmentAt (x), index) << x;

    // A zero width gives -1 even though segments exist.
    control.setSize (0, 40);
    EXPECT_EQ (control.getSegmentAt (10.0f), -1);
}

// With a width of 204 the segments share 200 pixels inside a 2 pixel inset. The divider therefore
// falls at 2 + 200 / 2 = 102, and the checks cover 101 and 102 on either side of it.
TEST (SegmentedControl, OnlyTheOuterEndsAreRoundedAndTheDividerSitsHalfWay)
{
    ScopedTheme theme (true);
    SegmentedControl control ("page");
    control.segments = { "", "" };
    control.setSize (204, 40);

    const auto image = snapshot (control);
    // The selected segment is filled in the outline colour, so the fill and the outline share this
    // value.
    const auto outline = "ffdddddd";

    EXPECT_EQ (hexAt (image, 10, 20), outline) << "the selected first segment is filled";
    EXPECT_EQ (hexAt (image, 100, 3), outline) << "square inner corner of the first segment";
    // A partly transparent corner pixel shows that the outer corner is rounded, while the inner
    // one at x = 100 is square.
    EXPECT_LT (image.getPixelAt (2, 3).getAlpha(), 0xf0) << "rounded outer corner";
    EXPECT_EQ (image.getPixelAt (150, 20).getAlpha(), 0) << "the other segment is not filled";

    // Without a selection only the outline and the divider at 2 + (W - 4) / 2 are drawn.
    control.selectedSegment = -1;
    const auto unselected = snapshot (control);
    EXPECT_GT (unselected.getPixelAt (101, 20).getAlpha(), 0x40);
    EXPECT_GT (unselected.getPixelAt (102, 20).getAlpha(), 0x40);
    EXPECT_EQ (unselected.getPixelAt (99, 20).getAlpha(), 0);
    EXPECT_EQ (unselected.getPixelAt (105, 20).getAlpha(), 0);

    // A control with no segments draws only its outline. The interior stays fully transparent, and
    // the top band has more than 150 drawn pixels.
    SegmentedControl empty ("empty");
    empty.setSize (204, 40);
    const auto outlineOnly = snapshot (empty);
    EXPECT_EQ (countPixels (outlineOnly, { 4, 4, 196, 32 }, [] (Colour p) { return p.getAlpha() != 0; }), 0);
    EXPECT_GT (countPixels (outlineOnly, { 0, 0, 204, 4 }, [] (Colour p) { return p.getAlpha() != 0; }), 150);
}

// Icons are drawn only when segmentImages has exactly one entry per segment, here 2. With 1 or 3,
// the selected segment shows its plain fill and the other segment stays transparent.
TEST (SegmentedControl, IconsShowWhileAltIsHeldOnlyWhenThereIsOnePerSegment)
{
    ScopedTheme theme (true);

    // A black icon makes any recolouring at draw time visible. The final check shows that drawing
    // tints the icon without changing the drawable's own fill.
    const auto blackSquare = []
    {
        auto square = std::make_unique<juce::DrawablePath>();
        juce::Path p;
        p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        square->setPath (p);
        square->setFill (Colour (0xff000000));
        return square;
    };

    for (const int images : { 2, 1, 3 })
    {
        SCOPED_TRACE (images);
        SegmentedControl control ("style");
        control.segments = { "", "" };
        control.setSize (204, 40);

        for (int i = 0; i < images; ++i)
            control.segmentImages.add (blackSquare().release());

        // Stands in for the user holding Alt, with no real key press.
        control.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::altModifier));
        const auto image = snapshot (control);

        // Selected segment: icon in the selected text colour on the outline-coloured fill;
        // the other: icon in the darkened outline colour.
        EXPECT_EQ (hexAt (image, 52, 20), images == 2 ? "ff282828" : "ffdddddd");
        EXPECT_EQ (hexAt (image, 152, 20), images == 2 ? "ff9d9d9d" : "00000000");

        for (auto* drawable : control.segmentImages)
            EXPECT_EQ (dynamic_cast<juce::DrawablePath*> (drawable)->getFill().colour, Colour (0xff000000)) << "icons stay black";
    }
}

// Counts change messages. Such messages are delivered through the message queue, so the count is
// read only after dispatchMessages.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// The cells are 40 by 40, so 203 x 81 holds 5 columns and 2 rows of swatches. For example, (130,
// 39) is column 3, row 0, which is swatch 3, and (199, 79) is column 4, row 1, which is swatch 9,
// the last one. The leftover 3 pixel column and 1 pixel row hit no swatch.
TEST (ColourSwatchPicker, ReleasesSelectTheSwatchUnderThemOrNothing)
{
    struct Case
    {
        const char* what;
        int x, y;
        juce::uint32 expected;   // the picker starts on swatch 0
        int messages;
    };

    // 203 x 81 pixels: cells of 40 x 40, with a sliver left over on the right and at the bottom.
    const Case cases[] {
        { "first swatch again still tells", 10, 10, 0xffdd0000, 1 },
        { "top row, fourth", 130, 39, 0xffc6b900, 1 },
        { "bottom row, first", 0, 40, 0xff00bfa5, 1 },
        { "last swatch", 199, 79, 0xffdafcfd, 1 },
        { "sliver right of the grid", 201, 10, 0xffdd0000, 0 },
        { "sliver below the grid", 10, 80, 0xffdd0000, 0 },
        { "right of the picker", 260, 10, 0xffdd0000, 0 },
        { "left of the picker", -3, 10, 0xffdd0000, 0 },
        { "above the picker", 10, -3, 0xffdd0000, 0 },
        { "below the picker", 10, 300, 0xffdd0000, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ColourSwatchPicker picker (false);
        picker.setSize (203, 81);
        ChangeCounter counter;
        picker.addChangeListener (&counter);

        picker.mouseUp (mouseEventAt (picker, (float) c.x, (float) c.y));
        // Delivers the pending change message so that the counter sees it.
        dispatchMessages();

        EXPECT_EQ (picker.getSelectedColour().getARGB(), c.expected);
        EXPECT_EQ (counter.count, c.messages);
        // Detaches the counter before it is destroyed, which happens ahead of the picker.
        picker.removeChangeListener (&counter);
    }
}

// A colour that matches no swatch goes to the nearest one by RGB distance, with alpha ignored. On
// a tie the lower index wins.
TEST (ColourSwatchPicker, SetSelectedColourTakesTheExactOrTheNearestSwatch)
{
    struct Case
    {
        const char* what;
        // Chooses the console palette when true and the screen palette when false, as the trace
        // names in the drawing test show.
        bool padPalette;
        juce::uint32 colour;
        juce::uint32 selected;
    };

    const Case cases[] {
        { "exact console colour", true, 0xff51006f, 0xff51006f },
        { "exact screen colour", false, 0xff9c27b0, 0xff9c27b0 },
        { "far away black still picks the nearest", true, 0xff000000, 0xff008000 },
        { "half-way picks the lower index", true, 0xff3c921e, 0xff78a401 },
        { "half-way on screen picks the lower index", false, 0xff1e7f6f, 0xff388e3c },
        { "alpha ignored for nearness", false, 0x00dd0000, 0xffdd0000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ColourSwatchPicker picker (c.padPalette);
        picker.setSelectedColour (Colour (c.colour));
        EXPECT_EQ (picker.getSelectedColour().getARGB(), c.selected);
    }
}

// Both palettes draw the same screen colours at swatches 0 and 9. The rim point (180, 48) lies 12
// pixels above the centre, just past the fill's 11.5 pixel radius. The point (20, 5) lies 15
// pixels above swatch 0's centre, where only the selection ring is drawn.
TEST (ColourSwatchPicker, BrightSwatchesGetAGreyRimAndConsoleColoursShowTheirScreenColours)
{
    ScopedTheme theme (false);

    for (const bool padPalette : { false, true })
    {
        SCOPED_TRACE (padPalette ? "console colours" : "screen colours");
        ColourSwatchPicker picker (padPalette);
        picker.setSize (200, 80);
        const auto image = snapshot (picker);

        // Swatch 9 sits in the cell (160, 40, 40, 40): diameter 23, centred at (180, 60).
        EXPECT_EQ (hexAt (image, 180, 60), "ffdafcfd");
        EXPECT_EQ (hexAt (image, 180, 48), "ffd3d3d3") << "rim";
        EXPECT_EQ (hexAt (image, 20, 20), "ffdd0000");
        EXPECT_EQ (hexAt (image, 20, 5), "ffdd0000") << "the ring of the selected swatch";
        EXPECT_EQ (image.getPixelAt (60, 5).getAlpha(), 0) << "no ring round the others";
    }
}

// The limit counts UTF-8 bytes, not letters. Eight 2-byte letters fill all 16 bytes, so no "x"
// fits. Five 3-byte letters use 15, so one "x" fits, after which the "y" is refused.
TEST (TextWidgets, NameEditorsTakeTheSixteenBytesTheConsoleKeeps)
{
    ScopedTheme theme (true);
    // Twenty letters each, more than any name can hold, so the editor must cut the text.
    const juce::String twoByteLetters = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 20);
    const juce::String threeByteLetters = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe9\x9f\xb3"), 20);

    // On the screen, so the editors can take the focus as they do in the program.
    juce::Component window;
    FileLabel padName;
    CenteredEditableLabel bankName;
    window.setBounds (0, 0, 200, 60);
    window.addAndMakeVisible (padName);
    window.addAndMakeVisible (bankName);
    padName.setBounds (0, 0, 200, 30);
    bankName.setBounds (0, 30, 200, 30);
    // Gives the window a real desktop peer so that showEditor can focus the editor.
    window.addToDesktop (0);
    window.setVisible (true);

    struct Case
    {
        // References to the locals above, which outlive the loop over these cases.
        juce::Label& label;
        const juce::String& typed;
        int letters;           // whole letters within 16 bytes
        const char* afterX;    // one more ASCII letter: taken while a byte is left
    };

    for (const auto& c : { Case { padName, twoByteLetters, 8, "" }, Case { padName, threeByteLetters, 5, "x" },
                           Case { bankName, twoByteLetters, 8, "" }, Case { bankName, threeByteLetters, 5, "x" } })
    {
        c.label.showEditor();
        auto* editor = c.label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        editor->insertTextAtCaret (c.typed);
        // Text inserted past the limit is cut to the whole letters that fit.
        EXPECT_EQ (editor->getText(), c.typed.substring (0, c.letters));
        editor->insertTextAtCaret ("x");
        EXPECT_EQ (editor->getText(), c.typed.substring (0, c.letters) + c.afterX);
        editor->insertTextAtCaret ("y");
        EXPECT_EQ (editor->getText(), c.typed.substring (0, c.letters) + c.afterX) << "a full name takes nothing more";
        // Closes the editor and discards its text, so the next case starts from an empty name.
        c.label.hideEditor (true);
    }
}

TEST (TextWidgets, CenteredEditorHugsItsTextAroundTheParentsCentre)
{
    ScopedTheme theme (true);
    juce::Component parent;
    parent.setSize (301, 40);
    CenteredTextEditor editor ("bank");
    parent.addAndMakeVisible (editor);
    // A zero border, so the editor's width comes from its text alone.
    editor.setBorder ({});
    editor.setBounds (parent.getLocalBounds());

    // With a 301-pixel parent the centre is 150. Empty text gets the minimum width of 32, starting
    // at x = 150 - 16 - 1 = 133.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (150 - 16 - 1, 0, 32, editor.getTextHeight() - 1)) << "empty text: 32 wide";

    editor.insertTextAtCaret ("A much longer bank name");
    // The bounds are read only after pending messages have been dispatched.
    dispatchMessages();
    const auto wide = editor.getBounds();
    EXPECT_GT (wide.getWidth(), 100);
    EXPECT_NEAR (wide.getCentreX(), 150, 2) << "it widens around the centre";
    EXPECT_EQ (wide.getY(), 0);

    editor.setText ("AB");
    dispatchMessages();
    EXPECT_LT (editor.getWidth(), wide.getWidth()) << "and narrows again";
    // Short text falls back to the same 32-pixel minimum.
    EXPECT_EQ (editor.getWidth(), 32);
}

TEST (TextWidgets, CenteredEditableLabelOpensCentredAndAReleaseWhileEditingDiscards)
{
    ScopedTheme theme (true);

    // The framework label opens its editor only for a release it can place on the screen.
    juce::Component window;
    CenteredEditableLabel label ({}, "Bank 1");
    label.setEditable (true);
    label.setSize (300, 30);
    window.setSize (300, 30);
    window.addAndMakeVisible (label);
    window.addToDesktop (0);
    window.setVisible (true);

    // The final true argument makes this release part of a drag, as the assertion message says.
    label.mouseUp (mouseEventAt (label, 150.0f, 15.0f, true));
    EXPECT_FALSE (label.isBeingEdited()) << "a drag does not open the editor";

    label.mouseUp (mouseEventAt (label, 150.0f, 15.0f));
    ASSERT_TRUE (label.isBeingEdited());
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (dynamic_cast<CenteredTextEditor*> (editor), nullptr);
    EXPECT_NEAR (editor->getBounds().getCentreX(), 150, 2);
    EXPECT_GT (editor->getWidth(), 32);
    EXPECT_LT (editor->getWidth(), 150);
    // The editor takes the label font from the look, with a height of 16.
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 16.0f) << "the look's label font";

    editor->insertTextAtCaret ("Intro music");
    // A release on the label while its editor is open closes the editor without keeping the typed
    // text.
    label.mouseUp (mouseEventAt (label, 5.0f, 15.0f));
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (label.getText(), "Bank 1");
}
}
