/*
 * Checks which typeface the installed look and feel gives each font, and that text drawn with it
 * really inks pixels. Regular, Medium and Black styles, and their aliases in any family, resolve
 * to the embedded Lato faces, while other styles fall back to platform faces. Once languageCode
 * names a listed region, every font resolves to a face other than Lato and still draws every
 * sample script. inkOf renders a word black on white and counts dark pixels as proof that glyphs
 * were drawn. The typeface cache is cleared around every test because a resolved face would
 * otherwise be reused, and languageCode is emptied afterwards.
 */
#include "GuiTestSupport.h"

#include "ui/translation/TranslationChoice.h"

#include <gtest/gtest.h>

namespace
{
// Text drawn in black on white with the installed look and feel; the number of pixels it inked.
int inkOf (const juce::Font& font, const juce::String& text)
{
    // The 400 by 80 canvas is filled white first, so any pixel counted below was inked by the
    // text.
    const auto image = drawn (400, 80, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (text, 0, 0, 400, 80, juce::Justification::centred, false);
    });

    // A pixel counts as ink when its brightness is below 0.5, so faint anti-aliased edges are not
    // counted.
    return countPixels (image, image.getBounds(), [] (juce::Colour p) { return p.getBrightness() < 0.5f; });
}

class TypefaceTest : public ::testing::Test
{
protected:
    // Fonts remember their typeface; every case starts from an empty cache.
    void SetUp() override    { juce::Typeface::clearTypefaceCache(); }
    // Empties languageCode so a region set by one test cannot change the faces chosen in the next.
    void TearDown() override { languageCode = {}; juce::Typeface::clearTypefaceCache(); }

    // The light theme's look and feel is installed for each test's lifetime, and each case queries
    // it.
    ScopedTheme theme { false };
};

TEST_F (TypefaceTest, StylesChooseTheEmbeddedFaces)
{
    struct Case
    {
        const char* family;
        const char* style;
        const char* embeddedStyle;
    };

    // The family does not matter: "Whatever" still gets Lato. "Book" maps to Regular, and both
    // "Bold" and "<Bold>" map to the Black face.
    const Case cases[] {
        { "Avenir", "Book", "Regular" },
        { "Avenir", "Regular", "Regular" },
        { "<Sans-Serif>", "<Regular>", "Regular" },
        { "<sans - serif>", "Regular", "Regular" },
        { "Avenir", "Medium", "Medium" },
        { "<Sans-Serif>", "<Medium>", "Medium" },
        { "Avenir", "Black", "Black" },
        { "Whatever", "Bold", "Black" },
        { "Avenir", "<Bold>", "Black" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.family) + " " + c.style);
        const juce::Font font (c.family, c.style, 20.0f);
        const auto face = theme.lookAndFeel().getTypefaceForFont (font);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Lato");
        EXPECT_EQ (face->getStyle(), c.embeddedStyle);
        // More than 100 dark pixels shows the chosen face actually rendered "Soundboard" at 20
        // points.
        EXPECT_GT (inkOf (font, "Soundboard"), 100);
    }

    // A plain and a bold framework font go through the same choice.
    EXPECT_EQ (theme.lookAndFeel().getTypefaceForFont (juce::Font (16.0f))->getStyle(), "Regular");
    // The bold flag alone is enough to pick Black.
    EXPECT_EQ (theme.lookAndFeel().getTypefaceForFont (juce::Font (16.0f, juce::Font::bold))->getStyle(), "Black");
}

TEST_F (TypefaceTest, OtherStylesUseThePlatformFacesAndStillDrawText)
{
    struct Case
    {
        const char* family;
        const char* style;
    };

    // Light, Italic, Heavy and Oblique are none of the styles mapped onto Lato, so these fall back
    // to other faces.
    const Case cases[] {
        { "Avenir", "Light" },
        { "<Sans-Serif>", "Light" },
        { "<sans - serif>", "Italic" },
        { "No Such Family", "Heavy" },
        { "<Monospaced>", "Oblique" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.family) + " " + c.style);
        const juce::Font font (c.family, c.style, 24.0f);
        const auto face = theme.lookAndFeel().getTypefaceForFont (font);
        ASSERT_NE (face, nullptr);
        // The requested family name must not come back as the face's name, even when "Avenir" was
        // asked for.
        EXPECT_NE (face->getName(), "Avenir");
        EXPECT_GT (inkOf (font, "Soundboard"), 100);
    }
}

TEST_F (TypefaceTest, ListedRegionsDrawEveryFontWithAWideCoverageFace)
{
    const juce::String texts[] {
        juce::CharPointer_UTF8 ("\xe9\x9f\xb3\xe6\x95\x88\xe6\x9d\xbf"),   // Chinese
        juce::CharPointer_UTF8 ("\xe9\x8c\xb2\xe9\x9f\xb3"),               // Japanese
        juce::CharPointer_UTF8 ("\xeb\x85\xb9\xec\x9d\x8c"),               // Korean
        juce::CharPointer_UTF8 ("\xd0\x97\xd0\xb0\xd0\xbf\xd0\xb8\xd1\x81\xd0\xb8"),   // Russian
        "Sounds",
    };

    languageCode = "CN";
    // The region is set before the cache is cleared, so faces resolved without it cannot be
    // reused.
    juce::Typeface::clearTypefaceCache();

    // "Light" is included because it otherwise falls back to a platform face, and here it must
    // still avoid Lato.
    for (const char* style : { "Regular", "Bold", "Medium", "Light" })
    {
        const juce::Font font ("Avenir", style, 30.0f);
        EXPECT_NE (theme.lookAndFeel().getTypefaceForFont (font)->getName(), "Lato") << style;

        for (const auto& text : texts)
            EXPECT_GT (inkOf (font, text), 50) << style << " " << text;
    }
}
}
