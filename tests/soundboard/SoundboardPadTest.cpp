// The faces of the pads as the page draws them, connected and not.

#include "SoundboardFixture.h"

using namespace soundboardtest;

namespace
{
// This is the page's background in the light theme that the fixture sets. A pixel that differs
// from it shows something drawn there.
const auto pageBackground = juce::Colour (0xffffffff);

bool isWhite (juce::Colour c) { return c == juce::Colours::white; }
bool isBlack (juce::Colour c) { return c == juce::Colours::black; }
}

TEST_F (ConnectedSoundboard, PadFacesShowTheOnScreenColoursAndStayReadable)
{
    givePadASound (0, 0xff800021, "Pink");
    givePadASound (2, 0xffd3d3d3, "Readable");   // still the default colour
    givePadASound (3, 0xffffffff, "White");
    page.deviceDataChanged (true);

    struct Case
    {
        const char* what;
        int pad;
        juce::uint32 face;
        bool whiteText, blackText, outlined;
    };

    // The face drawn is not the stored colour. Pad 0, stored as 0xff800021, draws 0xffff69b4, and
    // pad 3, stored as white, draws 0xffdafcfd with black text and an outline.
    const Case cases[] {
        { "console pink", 0, 0xffff69b4, true, false, false },
        { "empty", 1, 0xff888888, true, false, false },
        { "default colour: black face, white text", 2, 0xff000000, true, false, false },
        { "white console colour", 3, 0xffdafcfd, false, true, true },
    };

    const auto image = snapshot (page);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bounds = page.getPad (c.pad).getBounds();
        // The face is the pad's bounds inset by 5. The point 8 pixels in from its corner is
        // sampled for its colour, away from the text.
        const auto face = bounds.reduced (5);

        EXPECT_EQ (hexAt (image, face.getX() + 8, face.getY() + 8), hex (juce::Colour (c.face)));
        // More than 20 pixels of pure white or pure black count as text of that colour.
        EXPECT_EQ (countPixels (image, face, isWhite) > 20, c.whiteText);
        // A black face would count as black text, so the face 0xff000000 is left out.
        EXPECT_EQ (countPixels (image, face, isBlack) > 20 && c.face != 0xff000000, c.blackText);

        // The outline lies on the face's edge, half of it outside the face.
        EXPECT_EQ (image.getPixelAt (face.getX() - 1, face.getCentreY()) != pageBackground, c.outlined);
    }

    EXPECT_TRUE (page.getPad (1).getLoadButton().isVisible());
    EXPECT_FALSE (page.getPad (0).getLoadButton().isVisible());
}

TEST_F (ConnectedSoundboard, WithoutAConsoleEveryPadIsAnEmptyGreyPadAtHalfAlpha)
{
    givePadASound (0, 0xffff0000, "Intro");
    page.deviceDataChanged (true);
    // Going from connected to not connected must still reset pads that held a sound, as pad 0
    // does.
    page.deviceDataChanged (false);

    // 0xff888888 at half alpha over the white page.
    const auto image = snapshot (page);

    for (int i = 0; i < 8; ++i)
    {
        auto& pad = page.getPad (i);
        const auto face = pad.getBounds().reduced (5);
        const auto pixel = image.getPixelAt (face.getX() + 8, face.getY() + 8);

        // 0x88 is 136, and half of it over the white page gives (136 + 255) / 2 = 195.5. The
        // tolerance of 1 allows for rounding.
        EXPECT_NEAR (pixel.getRed(), 195, 1) << "pad " << i;
        EXPECT_EQ (pixel.getRed(), pixel.getGreen());
        EXPECT_EQ (pixel.getRed(), pixel.getBlue());
        EXPECT_FALSE (pad.isEnabled());
        EXPECT_TRUE (pad.getPadName().isEmpty());
        EXPECT_TRUE (pad.getLoadButton().isVisible());
    }

    // The model still gives pad 0 a red colour, but the pad itself reports the default grey once
    // the console is gone.
    EXPECT_EQ (page.getPad (0).getPadColour(), juce::Colour (0xffd3d3d3));
}

TEST_F (ConnectedSoundboard, APadWithoutSoundShowsNoName)
{
    // The model is fresh from SetUp, so pad 5's sound size is 0 and the name alone does not show.
    comms->getShowData().setPadName (5, "Ghost");
    page.deviceDataChanged (true);
    EXPECT_TRUE (page.getPad (5).getPadName().isEmpty());
}
