/*
 * Checks the updater's look-and-feel by drawing into offscreen images and reading pixels back, and
 * by querying its fonts and menu sizes directly. It resolves embedded typefaces by family and
 * style, and draws flat button backgrounds whose alpha depends on enabled and hover state. It also
 * sizes popup-menu items, chooses the label font and places the combo box arrow. The pixel checks
 * share one helper that runs a drawing lambda on a cleared ARGB image and returns a single pixel.
 */
#include "support/GuiEvents.h"

#include "ui/lookandfeel/VantLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The image starts fully transparent, so any alpha read back comes only from what draw painted.
juce::Colour pixelAfter (int width, int height, int x, int y, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The Graphics lives in its own scope so that drawing is finished before the pixel is read
        // below.
        juce::Graphics g (image);
        draw (g);
    }
    return image.getPixelAt (x, y);
}
}

TEST (UpdaterLookAndFeel, FontsComeFromTheEmbeddedFacesByFamilyAndStyle)
{
    VantLookAndFeel lf;
    const auto embedded = [&] (const juce::String& family, const juce::String& style) {
        juce::Font font (family, style, 14.0f);
        return lf.getTypefaceForFont (font);
    };

    // The default sans-serif name stands for Avenir; its Book style is the embedded Avenir Book.
    const auto book = embedded ("Avenir", "Book");
    EXPECT_EQ (embedded (juce::Font::getDefaultSansSerifFontName(), "Book")->getName(), book->getName());
    // The placeholder style "<Regular>" resolves to the same face as Book.
    EXPECT_EQ (embedded ("Avenir", "<Regular>")->getStyle(), book->getStyle());
    EXPECT_NE (embedded ("Avenir", "Heavy")->getStyle(), book->getStyle());
    // Family and style together name a separate embedded face, whose name joins the two.
    EXPECT_EQ (embedded ("Roboto", "Condensed")->getName(), "Roboto Condensed");

    // A style that no embedded face has is the platform's choice, never null.
    EXPECT_NE (embedded ("Roboto", "Light"), nullptr);
}

TEST (UpdaterLookAndFeel, ButtonBackgroundsAreFlatAndADisabledOneStillShows)
{
    VantLookAndFeel lf;
    juce::TextButton button;
    button.setBounds (0, 0, 40, 20);

    const auto background = [&] (bool over) {
        // Sampling the button's middle pixel (20, 10) keeps the result clear of its edges.
        return pixelAfter (40, 20, 20, 10, [&] (juce::Graphics& g) {
            lf.drawButtonBackground (g, button, juce::Colours::transparentWhite, over, false);
        });
    };

    // The alpha is replaced, not multiplied: transparent turns half-transparent.
    button.setEnabled (false);
    EXPECT_EQ (background (false).getAlpha(), 128);

    button.setEnabled (true);
    EXPECT_EQ (background (false).getAlpha(), 0);
    // White at 0.1 alpha is 0.1 * 255 = 25.5, which can round to 25 or 26, hence the tolerance of
    // 1.
    EXPECT_NEAR (background (true).getAlpha(), 26, 1) << "hovered: white at alpha 0.1";
}

TEST (UpdaterLookAndFeel, MenuItemsLabelsAndComboArrows)
{
    VantLookAndFeel lf;

    // Height starts at 7 so the separator case below can show that the call leaves it untouched.
    int width = 0, height = 7;
    lf.getIdealPopupMenuItemSize ("Update", false, 30, width, height);
    EXPECT_EQ (height, 21);
    // The width is the menu font's text width rounded up, plus 40 pixels of margin.
    EXPECT_EQ (width, (int) std::ceil (lf.getPopupMenuFont().getStringWidthFloat ("Update")) + 40);

    height = 7;
    lf.getIdealPopupMenuItemSize ({}, true, 30, width, height);
    EXPECT_EQ (height, 7) << "a separator keeps the height its menu chose";

    juce::Label label;
    const auto font = lf.getLabelFont (label);
    EXPECT_EQ (font.getTypefaceName(), "Avenir");
    EXPECT_EQ (font.getTypefaceStyle(), "Book");
    EXPECT_EQ (font.getHeight(), 18.0f);

    // The arrow keeps 3 pixels from the right edge up to 34 wide, 5 beyond.
    juce::ComboBox box;
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    const struct
    {
        int width, firstArrowColumn;
    } cases[] = { { 34, 34 - 3 - 11 }, { 35, 35 - 5 - 11 } };

    for (const auto& c : cases)
    {
        // A 30-high box has an 11 x 6 arrow.
        int first = -1;
        juce::Image image (juce::Image::ARGB, c.width, 30, true);
        {
            juce::Graphics g (image);
            lf.drawComboBox (g, c.width, 30, false, 0, 0, 0, 0, box);
        }
        // With a transparent background, the first column on row 12 with alpha above 100 is the
        // arrow's left edge.
        for (int x = 0; x < c.width && first < 0; ++x)
            if (image.getPixelAt (x, 12).getAlpha() > 100)
                first = x;
        EXPECT_NEAR (first, c.firstArrowColumn, 1) << c.width;
    }
}
