/*
 * Checks the about box's build text, taken from a version-control description, and its layout,
 * colours and texts in both themes. The first test runs descriptions through AboutBox::buildText
 * and compares the part shown. The second builds the box under each theme, snapshots it, counts
 * pixels of known colours and checks the attributed text runs. It turns dark mode off at the end,
 * so later tests start in the light theme.
 */
#include "AppTestSupport.h"

#include "files/Constants.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/AboutBox.h"

#include <gtest/gtest.h>

TEST (AboutBox, ShowsTheBuildFromTheVersionControlDescription)
{
    struct Case
    {
        const char* description;
        const char* shown;
    };

    // An upper-case V description gives the hash after "-g" without "-dirty", and a bare V tag
    // gives nothing; lower-case "v" and "release-" texts show whole, while a bare hash only loses
    // "-dirty".
    const Case cases[] {
        { "V2.0.4-12-gabc1234", "abc1234" },
        { "V2.0.4-12-gabc1234-dirty", "abc1234" },
        { "V2.0", "" },                      // a release tag without a commit part
        { "v2.0.4-12-gabc1234", "v2.0.4-12-gabc1234" },
        { "9a2c90a-dirty", "9a2c90a" },
        { "release-3-g77ff00e", "release-3-g77ff00e" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AboutBox::buildText (c.description), c.shown) << c.description;

    // Whatever this build's own description is, the text shown never carries "-dirty".
    EXPECT_FALSE (AboutBox::buildText (AboutBox::buildDescription()).contains ("-dirty"));
}

TEST (AboutBox, PlacesTheLogoAboveTheTextsInTheTheme)
{
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        setDarkMode (dark);
        AboutBox box;

        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 260, 230));
        EXPECT_EQ (box.getLogoButton().getBounds(), juce::Rectangle<int> (16, 32, 228, 60));
        EXPECT_EQ (box.getTextArea(), juce::Rectangle<int> (8, 84, 244, 138));

        // The logo's dark parts turn light grey in the dark theme; the text takes the theme's colour.
        const auto logo = box.getLogoButton().createComponentSnapshot (box.getLogoButton().getLocalBounds());
        const auto image = box.createComponentSnapshot (box.getLocalBounds());
        int lightGrey = 0, text = 0;

        // Light grey pixels in the logo are expected only in the dark theme, so the count is
        // compared as a bool with dark.
        for (int y = 0; y < logo.getHeight(); ++y)
            for (int x = 0; x < logo.getWidth(); ++x)
                lightGrey += logo.getPixelAt (x, y) == juce::Colour (0xffbfbfbf) ? 1 : 0;

        const auto textColour = juce::Colour (dark ? 0xffcccccc : 0xff3f4041);
        // The scan starts at y 84, the top of the text area, so the logo's pixels are not counted
        // as text.
        for (int y = 84; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                text += image.getPixelAt (x, y) == textColour ? 1 : 0;

        EXPECT_EQ (lightGrey > 0, dark);
        EXPECT_GT (text, 0);

        // The version line names the build; copyright and trademark lines follow, each run in its
        // own size and all in the theme's text colour.
        const auto texts = box.getText();
        EXPECT_EQ (texts.getText(), "Version 2.0.4 [" + AboutBox::buildText (AboutBox::buildDescription()) + "]\r\n\r\n"
                                        + copyrightLine + "\r\n" + trademarkNotice);
        EXPECT_TRUE (trademarkNotice.startsWith ("microSD Logo is a trademark of "));
        ASSERT_EQ (texts.getNumAttributes(), 3);
        const float heights[] = { 17.0f, 16.0f, 15.0f };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (texts.getAttribute (i).font.getHeight(), heights[i]);
            EXPECT_EQ (texts.getAttribute (i).colour, textColour);
        }
    }

    // Dark mode is global state, so it is set back to light for the tests that follow.
    setDarkMode (false);
}
