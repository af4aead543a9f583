// The product picture of the connect and installing pages fills its place, for every USB product:
// the pages fit the drawing's own bounds into the same 0.35 x 0.35 area, so a drawing whose bounds
// the framework reads wrongly shows as a thumbnail. The pages are drawn to images (saved for a look)
// and the picture's pixels measured.

#include "WizardFixture.h"

#include "ui/pages/ChooseProductPage.h"
#include "ui/pages/ConnectProductPage.h"
#include "ui/pages/UpdatingProductPage.h"

#include "support/SavedPicture.h"

namespace
{
// The picture's place on a 660 x 440 page: 0.35 of each side, centred, its top at 0.2225.
const juce::Rectangle<float> pictureArea { 214.5f, 97.9f, 231.0f, 154.0f };

// Between the page title and the first text below the picture, only the picture is drawn.
constexpr int bandTop = 76, bandBottom = 258;

juce::Image drawPage (Page& page)
{
    page.setSize (660, 440);
    juce::Image image (juce::Image::RGB, 660, 440, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    page.paintEntireComponent (g, false);
    return image;
}

/** The bounds of the pixels that are not the page's white, in the band of the picture. */
juce::Rectangle<int> drawnBounds (const juce::Image& image)
{
    juce::Rectangle<int> drawn;

    for (int y = bandTop; y < bandBottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() != 0xffffffff)
                drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

    return drawn;
}

void saveForALook (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (testsupport::savePicture (image, juce::File (VANT_SCREENSHOT_DIR).getChildFile (name + ".png"))) << name;
}
}

TEST_F (WizardFixture, TheConnectAndInstallingPagesShowTheProductPictureFillingItsPlace)
{
    for (const char* name : { "KQ-7", "Orvane", "Halvex Pro" })
    {
        pages().setProductName (name);

        for (const bool installing : { false, true })
        {
            SCOPED_TRACE (juce::String (name) + (installing ? ", installing page" : ", connect page"));
            std::unique_ptr<Page> page;
            if (installing)
                page = std::make_unique<UpdatingProductPage> (name);
            else
                page = std::make_unique<ConnectProductPage> (name);

            const auto image = drawPage (*page);
            saveForALook (image, juce::String (name).removeCharacters (" -") + (installing ? "-installing" : "-connect"));

            // Fitted with its proportions kept, the drawing spans its place in one direction and
            // stays inside it in both (a pixel of anti-aliasing either side).
            const auto drawn = drawnBounds (image).toFloat();
            EXPECT_TRUE (drawn.getWidth() >= 0.9f * pictureArea.getWidth() || drawn.getHeight() >= 0.9f * pictureArea.getHeight())
                << drawn.toString();
            EXPECT_TRUE (pictureArea.expanded (2.0f).contains (drawn)) << drawn.toString();
        }
    }
}

// The chooser fits each picture's view box into the space its tile leaves for it: a square of the
// tile's width, less a seventh of it scaled by the view box's proportions across and along, 9
// pixels above the tile's middle. The tiles of a 660 x 440 page are 204 x 224 at x 12, 228 and
// 444, y 128.
TEST_F (WizardFixture, TheChooserDrawsEachPictureFillingTheSpaceItsViewBoxGives)
{
    ChooseProductPage chooser;
    const auto image = drawPage (chooser);
    saveForALook (image, "chooser");

    const struct
    {
        const char* name;
        float viewBoxWidth, viewBoxHeight;
    } pictures[] = { { "KQ-7", 474.98f, 174.28f }, { "Orvane", 93.9f, 263.3f }, { "Halvex Pro", 170.0787354f, 130.3937073f } };

    for (int i = 0; i < 3; ++i)
    {
        const auto& p = pictures[i];
        SCOPED_TRACE (p.name);

        const juce::Rectangle<float> tile (12.0f + 216.0f * (float) i, 128.0f, 204.0f, 224.0f);
        const float s = 204.0f;
        const auto space = juce::Rectangle<float> (s, s).withCentre (tile.getCentre())
                               .reduced (s / 7.0f * p.viewBoxHeight / p.viewBoxWidth, s / 7.0f * p.viewBoxWidth / p.viewBoxHeight)
                               .translated (0.0f, -9.0f);
        const auto expected = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                  .appliedTo (juce::Rectangle<float> (p.viewBoxWidth, p.viewBoxHeight), space);

        // What the picture drew: the pixels of the tile, inside its outline and above its name
        // strip, that are not the tile's white.
        juce::Rectangle<int> drawn;
        for (int y = (int) tile.getY() + 2; y < (int) tile.getBottom() - 26; ++y)
            for (int x = (int) tile.getX() + 2; x < (int) tile.getRight() - 2; ++x)
                if (image.getPixelAt (x, y).getARGB() != 0xffffffff)
                    drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

        // The drawing spans its view box in one direction at least, and stays within it (a pixel
        // of anti-aliasing either side).
        const auto d = drawn.toFloat();
        EXPECT_TRUE (d.getWidth() >= 0.9f * expected.getWidth() || d.getHeight() >= 0.9f * expected.getHeight())
            << d.toString() << " in " << expected.toString();
        EXPECT_TRUE (expected.expanded (2.0f).contains (d)) << d.toString() << " in " << expected.toString();
    }
}
