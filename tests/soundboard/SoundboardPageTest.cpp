// The soundboard page: layout at both window sizes, the bank name and its write-back, the free
// memory line, the bank dots with the previous and next buttons, and an open editor refreshed.

#include "SoundboardFixture.h"

#include "ui/soundboard/SoundboardPadEditor.h"

#include <algorithm>

using juce::Rectangle;
using namespace soundboardtest;

namespace
{
constexpr int bankNameCommand = 17;

// The expected bounds at one page size. Pad i sits in column i % 2 and row i / 2.
struct PageLayout
{
    int width, height;
    int padColumns[2], padRows[4], padSize;
    Rectangle<int> bankLabel, indicator, prev, next, memory;
};
}

TEST_F (ConnectedSoundboard, LaysOutBothWindowSizes)
{
    // The page sizes the main component gives it in the normal and the small window.
    const PageLayout layouts[] {
        { 320, 640, { 23, 166 }, { 6, 149, 292, 435 }, 131,
          { 60, 576, 200, 25 }, { 102, 602, 117, 12 }, { 15, 587, 34, 34 }, { 271, 587, 34, 34 }, { 0, 615, 320, 21 } },
        { 280, 498, { 35, 145 }, { 4, 114, 224, 334 }, 100,
          { 40, 434, 200, 25 }, { 82, 460, 117, 12 }, { 15, 445, 34, 34 }, { 231, 445, 34, 34 }, { 0, 479, 280, 16 } },
    };

    for (const auto& l : layouts)
    {
        SCOPED_TRACE (juce::String (l.width) + " x " + juce::String (l.height));
        page.setSize (l.width, l.height);

        // At 320 x 640, pad 5 is in column 1 and row 2, so its bounds are (166, 292, 131, 131).
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (page.getPad (i).getBounds(), Rectangle<int> (l.padColumns[i % 2], l.padRows[i / 2], l.padSize, l.padSize)) << "pad " << i;

        EXPECT_EQ (page.getBankLabel().getBounds(), l.bankLabel);
        EXPECT_EQ (page.getPageIndicator().getBounds(), l.indicator);
        EXPECT_EQ (page.getPrevButton().getBounds(), l.prev);
        EXPECT_EQ (page.getNextButton().getBounds(), l.next);
        EXPECT_EQ (page.getMemoryLabel().getBounds(), l.memory);
    }
}

TEST_F (ConnectedSoundboard, ShowsTheBankNameAndWritesTheDefaultBackForNamesItDoesNotKeep)
{
    struct Case
    {
        int bank;
        const char* stored;
        const char* held;   // by the console: other than stored when a reply was spoiled
        const char* shown;
        bool writtenBack;
    };

    // A name that is not kept is shown as "Bank " plus the bank index plus one, and written back.
    // Bank 0 with "Bank of X" becomes "Bank 1", while "bank of x" stays. In the last case the
    // default is shown but not written, and both the console and the model end with the console's
    // "Guests".
    const Case cases[] {
        { 0, "Bank of X", "Bank of X", "Bank 1", true },
        { 0, "bank of x", "bank of x", "bank of x", false },
        { 4, "", "", "Bank 5", true },
        { 2, "Interviews", "Interviews", "Interviews", false },
        { 3, "Bank 4", "Bank 4", "Bank 4", false },
        { 5, "", "Guests", "Bank 6", false },
    };

    const auto bankNameWrites = [this]
    {
        comms->waitUntilIdle();
        const auto log = console.commandLog();
        // Only command frames count here, not data blocks, with mode 0 and the bank name command.
        return std::count_if (log.begin(), log.end(), [] (const auto& e)
                              { return ! e.isDataBlock && e.mode() == 0 && e.command() == bankNameCommand; });
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        comms->getShowData().setBankName (c.bank, c.stored);
        console.setBankName (c.bank, c.held);
        console.clearCommandLog();
        // The page shows and checks the name of the bank that currentBank selects.
        currentBank = (std::uint8_t) c.bank;

        page.deviceDataChanged (true);
        EXPECT_EQ (page.getBankLabel().getText(), c.shown);
        EXPECT_EQ (bankNameWrites(), c.writtenBack ? 1 : 0);
        EXPECT_EQ (console.bankName (c.bank), c.writtenBack ? c.shown : c.held);
        EXPECT_EQ (comms->getShowData().getBankName (c.bank), c.writtenBack ? c.shown : c.held);
    }

    // A name typed into the label goes to the console of the bank shown.
    console.clearCommandLog();
    // After the loop currentBank is 5, so the typed name goes to bank 5.
    page.getBankLabel().setText ("Studio B", juce::sendNotificationSync);
    EXPECT_EQ (framesAfterJobs (bankNameCommand), 1);
    EXPECT_EQ (console.bankName (5), "Studio B");
}

TEST_F (ConnectedSoundboard, TellsTheFreeMemoryAndKeepsTheTextWhenTheConsoleCouldNotTell)
{
    auto& model = comms->getShowData();
    auto& label = page.getMemoryLabel();

    model.setFreeMemory (50u * 1048576u);
    page.deviceMemoryChanged (true);
    // 50 * 1048576 bytes is shown as 50.0 MB.
    EXPECT_EQ (label.getText(), "50.0 MB available of 512 MB");

    model.setFreeMemory (0xffffffffu);
    page.deviceMemoryChanged (true);
    // 0xffffffff leaves the previous text in place instead of showing a figure.
    EXPECT_EQ (label.getText(), "50.0 MB available of 512 MB");

    // 1572864 is 1.5 * 1048576, shown with one decimal as 1.5.
    model.setFreeMemory (1572864u);
    page.deviceMemoryChanged (true);
    EXPECT_EQ (label.getText(), "1.5 MB available of 512 MB");

    page.deviceMemoryChanged (false);
    // Without a console the line is empty.
    EXPECT_EQ (label.getText(), "");
}

TEST_F (ConnectedSoundboard, OffersTheBanksInUseWithDotsAndButtons)
{
    struct Case
    {
        int lastBank, shownBank, dots;
        bool prevEnabled, nextEnabled;
    };

    // There is one dot per bank up to the last one in use, at most 8: last bank 2 gives 3 dots,
    // and last bank 9 gives 8. Prev is disabled on bank 0, and next on the last dot.
    const Case cases[] {
        { 2, 2, 3, true, false },
        { 2, 0, 3, false, true },
        { 9, 7, 8, true, false },
        { 9, 3, 8, true, true },
    };

    auto& indicator = page.getPageIndicator();
    const auto lit = juce::Colour (0xff4c4c4c), unlit = juce::Colour (0xffcccccc);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("last bank " + juce::String (c.lastBank) + ", bank " + juce::String (c.shownBank));
        comms->getShowData().setLastBankIndex ((juce::uint8) c.lastBank);
        currentBank = (std::uint8_t) c.shownBank;
        page.deviceDataChanged (true);

        EXPECT_EQ (indicator.pageCount, c.dots);
        EXPECT_EQ (indicator.currentPage, c.shownBank);
        EXPECT_EQ (page.getPrevButton().isEnabled(), c.prevEnabled);
        EXPECT_EQ (page.getNextButton().isEnabled(), c.nextEnabled);

        // Dot i of n is centred at x0 + 15 i + 6 with x0 = 58 - (3 (n - 1) + 12 n) / 2.
        const auto image = snapshot (indicator);
        // With n = 3, x0 = 58 - (6 + 36) / 2 = 37, so dot 0 is centred at 43 and dot 2 at 73.
        const int x0 = 58 - (3 * (c.dots - 1) + 12 * c.dots) / 2;

        for (int i = 0; i < 8; ++i)
        {
            const auto pixel = image.getPixelAt (x0 + 15 * i + 6, 6);

            // Positions past the last dot are left transparent.
            if (i < c.dots)
                EXPECT_EQ (hex (pixel), hex (i == c.shownBank ? lit : unlit)) << "dot " << i;
            else
                EXPECT_EQ (pixel.getAlpha(), 0) << "dot " << i;
        }

        // A bank beyond the last one in use is not offered.
        page.setCurrentBank (c.dots);
        // Asking for the bank one past the last dot leaves the shown bank unchanged.
        EXPECT_EQ ((int) currentBank.load(), c.shownBank);
    }

    // The buttons step through the banks.
    comms->getShowData().setLastBankIndex (2);
    // With banks 0 to 2 offered, starting from bank 1, next reaches 2 and two presses of prev
    // reach 0.
    currentBank = 1;
    page.deviceDataChanged (true);

    page.getNextButton().triggerClick();
    apptest::pumpFor (50);
    EXPECT_EQ ((int) currentBank.load(), 2);
    EXPECT_EQ (indicator.currentPage, 2);

    page.getPrevButton().triggerClick();
    page.getPrevButton().triggerClick();
    apptest::pumpFor (50);
    EXPECT_EQ ((int) currentBank.load(), 0);

    // Without a console nothing can be switched or renamed.
    page.deviceDataChanged (false);
    // The label is disabled too, so no rename can be typed.
    EXPECT_FALSE (page.getNextButton().isEnabled());
    EXPECT_FALSE (page.getBankLabel().isEnabled());
}

TEST_F (ConnectedSoundboard, RefreshesAnOpenPadEditorWhenTheConsoleChanges)
{
    givePadASound (3, 0xffff0000, "Jingle", 2);
    page.deviceDataChanged (true);

    auto& pad = page.getPad (3);
    auto* editor = openEditor (pad);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getComponentID(), "SoundPadEditor");
    // The stored style 2 selects segment 0, Latch.
    EXPECT_EQ (editor->getStyleControl().selectedSegment, 0);
    EXPECT_TRUE (editor->getClearButton().isEnabled());

    // The console now says Pause and an empty pad, while the user is typing a name.
    auto& name = editor->getNameLabel();
    name.showEditor();
    ASSERT_NE (name.getCurrentTextEditor(), nullptr);
    // The name label is left in the middle of an edit before the console's data changes.
    name.getCurrentTextEditor()->setText ("Typing", false);

    comms->getShowData().setPadPlayStyle (3, 3);
    comms->getShowData().setPadJingleSize (3, 0);
    page.deviceDataChanged (true);
    // Style 3 maps to segment 1, Pause, and the refresh reaches the open editor.
    EXPECT_EQ (editor->getStyleControl().selectedSegment, 1);
    ASSERT_TRUE (name.isBeingEdited());
    // The refresh neither closes the text editor nor replaces what is being typed.
    EXPECT_EQ (name.getCurrentTextEditor()->getText(), "Typing");
    // With the sound size now 0, clear and save are disabled, while send stays enabled to put a
    // sound on the empty pad.
    EXPECT_FALSE (editor->getClearButton().isEnabled());
    EXPECT_FALSE (editor->getSaveButton().isEnabled());
    EXPECT_TRUE (editor->getSendButton().isEnabled());
}
