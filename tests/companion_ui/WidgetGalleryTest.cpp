/*
 * Builds one page holding every companion widget along with common framework widgets, and
 * snapshots it and an alert box under each theme. The snapshots are saved as a side-by-side sheet
 * for people to look at, and a few pixels are checked against expected flat colours. Embedded SVG
 * resources come through embeddedPicture, which the picture strip and the icon segmented control
 * both use, and one test checks every name parses. ThemePictures does all its drawing inside its
 * constructor while its ScopedTheme is installed, so the kept images show that theme after it is
 * gone.
 */
#include "GuiTestSupport.h"

#include "CompanionData.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/widgets/CenteredEditableLabel.h"
#include "ui/widgets/CenteredTextEditor.h"
#include "ui/widgets/ColourSwatchPicker.h"
#include "ui/widgets/FileLabel.h"
#include "ui/widgets/SegmentedControl.h"
#include "support/SavedPicture.h"

#include <gtest/gtest.h>

using juce::Colour;

namespace
{
std::unique_ptr<juce::Drawable> embeddedPicture (const char* resourceName)
{
    // The lookup fills size with the resource's byte count. An unknown name gives null data, and
    // null is then returned without parsing.
    int size = 0;
    const auto* data = CompanionData::getNamedResource (resourceName, size);
    return data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
}

// Thirteen resource names. The logo and the export picture are drawn wider than the rest.
const char* const pictureNames[] {
    "BankPrevious_svg", "BankNext_svg", "LoadSound_svg", "StyleLatch_svg", "StylePause_svg", "StyleReplay_svg",
    "StylePlay_svg", "SaveSound_svg", "SendSound_svg", "Clear_svg", "ExportRecording_svg", "MemoryCard_svg", "VantLogo_svg",
};

// Every embedded picture, with its black in the theme's text colour as the pages will show it.
struct PictureStrip : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds().toFloat();

        for (auto* name : pictureNames)
        {
            // Each picture is parsed again from its resource on every paint.
            auto picture = embeddedPicture (name);
            // Pure black becomes theme colour 2, the text colour: 0xff3f4041 in the light theme
            // and 0xffcccccc in the dark one.
            picture->replaceColour (Colour (0xff000000), getThemeColour (2));

            // The logo's dark ink is lightened on the dark page, as the main window does.
            if (isDarkMode())
                picture->replaceColour (Colour (0xff231f20), Colour (0xffbfbfbf));

            // Wide pictures take 130 px and the rest 40 px, each inset 4 px on every side, taken
            // left to right. The thirteen need 11 × 40 + 2 × 130 = 700 px of the 940 px strip.
            const auto wide = juce::String (name) == "VantLogo_svg" || juce::String (name) == "ExportRecording_svg";
            picture->drawWithin (g, area.removeFromLeft (wide ? 130.0f : 40.0f).reduced (4.0f), juce::RectanglePlacement::centred, 1.0f);
        }
    }
};

// A progress bar in a state the framework's own bar only reaches through its timer.
struct ProgressSample : juce::Component
{
    ProgressSample (double progressToShow, juce::String textToShow) : progress (progressToShow), text (textToShow) {}

    void paint (juce::Graphics& g) override
    {
        // The look and feel's drawProgressBar is called directly with this sample's own progress
        // and text. That way -1 (busy) and 1.0 (finished) are drawn without running the bar's
        // timer; the bar is passed only as the component being drawn.
        getLookAndFeel().drawProgressBar (g, bar, getWidth(), getHeight(), progress, text);
    }

    // unused is declared before bar because bar holds a reference to it, and members are built in
    // declaration order.
    double progress, unused = 0.0;
    juce::String text;
    juce::ProgressBar bar { unused };
};

struct TooltipSample : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        // Draws a fixed tooltip text across the whole component, without a real tooltip window.
        getLookAndFeel().drawTooltip (g, "Clear the sound on this pad", getWidth(), getHeight());
    }
};

struct Menus : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override                        { return { "File", "Options", "Help" }; }
    // Every menu is empty; only the bar's three titles are drawn.
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

// Every widget of the companion application on one page of the current theme.
struct Gallery : juce::Component
{
    Gallery()
    {
        // Every place call below must fit inside this 960 by 640 page.
        setSize (960, 640);

        place (label, { 10, 10, 120, 30 });
        // The component IDs and names given here ("info", "MS", "ALERT", and the hex colour on a
        // slider below) are all that sets these widgets apart from their plain neighbours.
        info.setComponentID ("info");
        place (info, { 140, 10, 120, 40 });
        place (normal, { 270, 10, 100, 30 });
        place (pressed, { 380, 10, 100, 30 });
        disabled.setEnabled (false);
        place (disabled, { 490, 10, 100, 30 });
        large.setComponentID ("MS");
        place (large, { 600, 10, 100, 30 });

        // dontSendNotification sets the state without calling any listeners.
        syncOn.setToggleState (true, juce::dontSendNotification);
        place (syncOn, { 10, 60, 120, 20 });
        place (syncOff, { 140, 60, 120, 20 });
        lamp.setToggleState (true, juce::dontSendNotification);
        place (lamp, { 270, 60, 20, 20 });
        alertLamp.setName ("ALERT");
        alertLamp.setToggleState (true, juce::dontSendNotification);
        place (alertLamp, { 300, 60, 20, 20 });
        place (lampOff, { 330, 60, 20, 20 });

        // The items are numbered from 1, so selecting ID 1 shows the first item.
        combo.addItemList ({ "Item one", "Item two" }, 1);
        combo.setSelectedId (1);
        place (combo, { 380, 55, 160, 26 });
        comboOff.addItemList ({ "Disabled" }, 1);
        comboOff.setSelectedId (1);
        comboOff.setEnabled (false);
        place (comboOff, { 550, 55, 160, 26 });

        place (menuBar, { 10, 95, 400, 24 });

        pages.segments = { "Sounds", "Podcasts" };
        place (pages, { 10, 130, 240, 36 });
        styles.segments = { "Latch", "Pause", "Replay", "Play" };
        styles.selectedSegment = 2;
        place (styles, { 260, 130, 320, 36 });
        // The icon control copies the style labels, and the pictures are then added in the same
        // order, one per segment.
        icons.segments = styles.segments;

        for (auto* name : { "StyleLatch_svg", "StylePause_svg", "StyleReplay_svg", "StylePlay_svg" })
            icons.segmentImages.add (embeddedPicture (name).release());

        // Acts as if the Alt key were being held, so the icon control is drawn in that state.
        icons.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::altModifier));
        place (icons, { 590, 130, 320, 36 });

        padColours.setSelectedColour (Colour (0xff008000));
        place (padColours, { 10, 180, 220, 80 });
        screenColours.setSelectedColour (Colour (0xffdafcfd));
        place (screenColours, { 240, 180, 220, 80 });

        place (bankName, { 470, 190, 220, 30 });
        // Made editable so that showEditor, later in the constructor, opens an editor.
        bankName.setEditable (true);
        place (padName, { 700, 190, 150, 30 });

        for (auto* slider : { &coloured, &grey })
        {
            // Both linear sliders share the range 0 to 100 and a 40 by 20 value box below.
            slider->setRange (0.0, 100.0);
            slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 20);
        }

        coloured.setComponentID ("ff3081d4");
        coloured.setValue (60.0);
        place (coloured, { 10, 270, 60, 170 });
        grey.setValue (30.0);
        place (grey, { 80, 270, 60, 170 });
        // 6 in -12 to 12 puts the trim knob three quarters of the way round; 7 in 0 to 10 puts the
        // level knob at seven tenths.
        trim.setRange (-12.0, 12.0);
        trim.setValue (6.0);
        place (trim, { 150, 280, 90, 90 });
        level.setRange (0.0, 10.0);
        level.setValue (7.0);
        place (level, { 250, 280, 90, 90 });

        place (half, { 360, 280, 300, 22 });
        place (busy, { 360, 312, 300, 22 });
        place (done, { 360, 344, 300, 22 });

        scrollBar.setRangeLimits (0.0, 100.0);
        // The range starts at 20 with a size of 30, so the thumb covers 20 to 50, 30% of the
        // track, from a fifth of the way down.
        scrollBar.setCurrentRange (20.0, 30.0);
        place (scrollBar, { 680, 270, 12, 170 });
        place (tooltip, { 700, 270, 240, 28 });

        callOutContent.setSize (160, 40);
        // The call-out box points at a 10 by 10 area at (790, 320) and is placed inside this page.
        callOut = std::make_unique<juce::CallOutBox> (callOutContent, juce::Rectangle<int> (790, 320, 10, 10), this);

        place (pictures, { 10, 460, 940, 60 });

        // On the screen, so the bank name's editor can take the focus as it does in the program.
        addToDesktop (0);
        setVisible (true);
        bankName.showEditor();
        // The cast assumes the label's editor is a CenteredTextEditor. Its text is replaced
        // without notification, then the editor is centred in its parent.
        auto* editor = dynamic_cast<CenteredTextEditor*> (bankName.getCurrentTextEditor());
        editor->setText ("Bank one edited", false);
        editor->centreInParent();

        // Placing a button updates its state from the mouse; press it last.
        pressed.setState (juce::Button::buttonDown);
    }

    void place (juce::Component& c, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (c);
        c.setBounds (bounds);
    }

    // The background is theme colour 3: 0xff282828 when dark and 0xffffffff when light, the page
    // colours the test checks.
    void paint (juce::Graphics& g) override { g.fillAll (getThemeColour (3)); }

    juce::Label label { {}, "Label" }, info { {}, "Info" };
    juce::TextButton normal { "Normal" }, pressed { "Pressed" }, disabled { "Disabled" }, large { "MS" };
    juce::ToggleButton syncOn { "Sync Time" }, syncOff { "Tooltips" }, lamp, alertLamp, lampOff;
    juce::ComboBox combo, comboOff;
    Menus menus;
    // menus is declared before menuBar, which is given its address at construction.
    juce::MenuBarComponent menuBar { &menus };
    SegmentedControl pages { "pages" }, styles { "styles" }, icons { "icons" };
    ColourSwatchPicker padColours { true }, screenColours { false };
    CenteredEditableLabel bankName { {}, "Bank 1" };
    FileLabel padName { {}, "Pad name" };
    juce::Slider coloured { juce::Slider::LinearVertical, juce::Slider::TextBoxBelow },
                 grey { juce::Slider::LinearVertical, juce::Slider::TextBoxBelow },
                 trim { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow },
                 level { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    double halfway = 0.5;
    // halfway comes before half, which tracks it by reference, so the bar stays at 0.5.
    juce::ProgressBar half { halfway };
    ProgressSample busy { -1.0, "Transferring" }, done { 1.0, {} };
    juce::ScrollBar scrollBar { true };
    TooltipSample tooltip;
    juce::Label callOutContent { {}, "Call-out box" };
    // Declared after callOutContent, so the box is destroyed before the label it shows.
    std::unique_ptr<juce::CallOutBox> callOut;
    PictureStrip pictures;
};

// The page and an alert box of one theme, drawn while that theme's look and feel is installed.
struct ThemePictures
{
    explicit ThemePictures (bool dark)
    {
        // The theme is installed only inside this constructor, so every snapshot must be taken
        // here.
        ScopedTheme theme (dark);
        Gallery gallery;
        juce::AlertWindow alert ("Halvex Pro", "Are you sure you want to clear the pad?", juce::MessageBoxIconType::WarningIcon);
        alert.addButton ("OK", 1);
        alert.addButton ("Cancel", 0);

        page = snapshot (gallery);
        alertBox = snapshot (alert);
        // 5 px in from the pressed button's left edge at mid-height, away from its centred label.
        pressedCentre = gallery.pressed.getBounds().getCentre().withX (gallery.pressed.getX() + 5);
        // These bounds are relative to the gallery and are used as pixel positions in page.
        tooltipArea = gallery.tooltip.getBounds();
        halfBar = gallery.half.getBounds();
    }

    juce::Image page, alertBox;
    juce::Point<int> pressedCentre;
    juce::Rectangle<int> tooltipArea, halfBar;
};

TEST (WidgetGallery, EveryEmbeddedPictureParses)
{
    for (auto* name : pictureNames)
    {
        auto picture = embeddedPicture (name);
        ASSERT_NE (picture, nullptr) << name;
        // A parsed picture with empty bounds would draw nothing, so this fails as surely as a
        // parse error.
        EXPECT_FALSE (picture->getDrawableBounds().isEmpty()) << name;
    }
}

TEST (WidgetGallery, DarkAndLightPagesShowTheirFlatFills)
{
    const ThemePictures dark (true), light (false);

    // One picture for people to look at: the dark page, the light page, and each theme's alert.
    const auto width = dark.page.getWidth() * 2 + 20;
    const auto height = dark.page.getHeight() + dark.alertBox.getHeight() + 20;
    juce::Image sheet (juce::Image::ARGB, width, height, true);
    {
        // The Graphics lives only inside these braces, so drawing on the sheet has finished before
        // it is saved.
        juce::Graphics g (sheet);
        g.fillAll (Colour (0xff808080));
        g.drawImageAt (dark.page, 0, 0);
        g.drawImageAt (light.page, dark.page.getWidth() + 20, 0);
        g.drawImageAt (dark.alertBox, 0, dark.page.getHeight() + 20);
        g.drawImageAt (light.alertBox, dark.page.getWidth() + 20, dark.page.getHeight() + 20);
    }

    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("companion-widgets-dark-light.png");
    ASSERT_TRUE (testsupport::savePicture (sheet, file));
    std::cout << "Widget gallery: " << file.getFullPathName() << std::endl;

    struct Case
    {
        const ThemePictures& pictures;
        const char* page;
    };

    // The expected page fill for each theme, matching the two values of theme colour 3.
    for (const auto& c : { Case { dark, "ff282828" }, Case { light, "ffffffff" } })
    {
        const auto& p = c.pictures;
        SCOPED_TRACE (c.page);
        // Points near two opposite corners of the 960 by 640 page, where no widget is placed, must
        // show bare background.
        EXPECT_EQ (hexAt (p.page, 2, 2), c.page);
        EXPECT_EQ (hexAt (p.page, 950, 630), c.page);
        // The pressed button, the tooltip and the empty half of the half-way bar expect the same
        // colour in both themes.
        EXPECT_EQ (hexAt (p.page, p.pressedCentre.x, p.pressedCentre.y), "ff666666");
        EXPECT_EQ (hexAt (p.page, p.tooltipArea.getX() + 2, p.tooltipArea.getY() + 2), "ff444444");
        EXPECT_EQ (hexAt (p.page, p.halfBar.getRight() - 3, p.halfBar.getY() + 2), "ff999999");
        // Near the bar's bottom-left corner, only the first two hex digits (alpha) are checked,
        // and they must show full opacity.
        EXPECT_EQ (hexAt (p.page, p.halfBar.getX() + 2, p.halfBar.getBottom() - 1).substr (0, 2), "ff");
        // Near the alert's top-right corner the pixel must be white in both themes.
        EXPECT_EQ (hexAt (p.alertBox, p.alertBox.getWidth() - 4, 4), "ffffffff");
    }
}
}
