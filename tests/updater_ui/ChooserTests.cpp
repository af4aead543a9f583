/*
 * Drives ChooseProductPage, page 1 of the wizard, by hit-testing points against its three tiles
 * and by releasing the mouse on them with or without Alt. releaseAt sets the process-wide modifier
 * keys and then calls mouseUp directly. The destructor clears those keys so later tests start
 * without Alt.
 */
#include "WizardFixture.h"

#include "ui/pages/ChooseProductPage.h"

namespace
{
class ChooserTest : public WizardFixture
{
protected:
    ChooserTest()
    {
        pages().showPage (1);
        chooser = dynamic_cast<ChooseProductPage*> (current());
    }

    ~ChooserTest() override { juce::ModifierKeys::currentModifiers = {}; }

    void releaseAt (float x, float y, bool alt)
    {
        juce::ModifierKeys::currentModifiers = alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier)
                                                   : juce::ModifierKeys();
        chooser->mouseUp (mouseEventAt (*chooser, x, y));
    }

    ChooseProductPage* chooser = nullptr;
};
}

// Left and top edges are inside a tile and right and bottom edges outside. For tile 0, x 216 (12 +
// 204) and y 352 (128 + 224) miss, while 215.5 and 351.5 hit.
TEST_F (ChooserTest, TilesAndTheGapsBetweenThem)
{
    ASSERT_NE (chooser, nullptr);

    // Three 204 x 224 tiles at x 12, 228 and 444, y 128; their left and top edges belong to them.
    const struct
    {
        float x, y;
        int tile;
    } cases[] = {
        { 114, 240, 0 }, { 330, 240, 1 }, { 546, 240, 2 },
        { 12, 128, 0 }, { 215.5f, 351.5f, 0 }, { 228, 128, 1 }, { 444, 351, 2 }, { 647.9f, 200, 2 },
        { 11.9f, 240, -1 }, { 216, 240, -1 }, { 222, 240, -1 }, { 227.9f, 240, -1 }, { 432, 240, -1 },
        { 648, 240, -1 }, { 114, 127.9f, -1 }, { 114, 352, -1 }, { 330, 30, -1 }, { 330, 420, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chooser->tileAt ({ c.x, c.y }), c.tile) << c.x << ", " << c.y;
}

// A click in a gap stays on page 1 and chooses no product.
TEST_F (ChooserTest, AClickInAGapChangesNothing)
{
    releaseAt (222, 240, false);
    EXPECT_EQ (currentNumber(), 1);
    EXPECT_EQ (pages().getProductName(), "");
}

// Alt sets forceUpdate, and the later choice made without Alt clears it; each choice moves the
// wizard to page 2.
TEST_F (ChooserTest, AltForcesTheUpdateUntilTheNextChoiceWithoutIt)
{
    releaseAt (330, 240, true);
    EXPECT_EQ (pages().getProductName(), "Orvane");
    EXPECT_TRUE (pages().forceUpdate);
    EXPECT_EQ (currentNumber(), 2);

    pages().showPage (1);
    chooser = dynamic_cast<ChooseProductPage*> (current());
    ASSERT_NE (chooser, nullptr);
    releaseAt (546, 240, false);
    EXPECT_EQ (pages().getProductName(), "Halvex Pro");
    EXPECT_FALSE (pages().forceUpdate);
    EXPECT_EQ (currentNumber(), 2);
}
