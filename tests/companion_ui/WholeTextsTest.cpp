// Every text of every control of the pages and dialogs, at both window sizes and in both themes,
// is shown whole: the look and feel draws each one unshortened, unsqueezed and inside its control.

#include "GuiTestSupport.h"

#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "files/ProgressComponent.h"
#include "files/Settings.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/AboutBox.h"
#include "ui/main/MainWindow.h"
#include "ui/recordings/PodcastMenuCallout.h"
#include "ui/soundboard/SoundboardPadEditor.h"
#include "ui/widgets/SegmentedControl.h"
#include "support/CutTextFinder.h"
#include "support/PrivateBus.h"
#include "support/SavedPicture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace
{
// One window size and theme pair. Its name, such as "small dark", labels failure messages and
// picture files, and with underscores it names the test instances.
struct Look
{
    bool small, dark;

    std::string name() const { return std::string (small ? "small" : "normal") + (dark ? " dark" : " light"); }
};

// All four size and theme combinations; every WholeTexts test runs once per entry.
const Look looks[] { { false, false }, { false, true }, { true, false }, { true, true } };

// The companion application's own components that draw a text of their own.
std::optional<juce::String> companionTextOf (juce::Component& c)
{
    // A segmented control's labels are joined with spaces, so all its segments are checked as one
    // text.
    if (auto* control = dynamic_cast<SegmentedControl*> (&c))
        return control->segments.joinIntoString (" ");

    // A pad shows its drop hint in place of its name whenever the hint is non-empty, so the hint
    // is the text that must fit.
    if (auto* pad = dynamic_cast<SoundboardPad*> (&c))
        return pad->getDropHint().isNotEmpty() ? pad->getDropHint() : pad->getPadName();

    if (auto* about = dynamic_cast<AboutBox*> (&c))
        return about->getText().getText();

    return std::nullopt;
}

std::vector<std::string> cutTexts (juce::Component& top)
{
    // The finder walks the component tree from top, asking companionTextOf for the texts of the
    // companion's own components. It returns one description per text that is not shown whole; an
    // empty vector is a pass.
    testsupport::CutTextFinder finder;
    finder.textOf = companionTextOf;
    return finder.find (top);
}

// Puts each fault on its own indented line after a newline, ready to append to a failure message.
std::string lines (const std::vector<std::string>& faults)
{
    std::string text;
    for (const auto& fault : faults)
        text += "\n  " + fault;
    return text;
}

// The longest texts the pages take: 12-character pad names, one of them without a space.
void fillTheConsoleModel()
{
    auto& model = PodcastComms::getInstance()->getShowData();
    // Eight names, one per pad. "WWWWWWWWWWWW" is twelve wide letters with no space, so it cannot
    // be split across lines to fit.
    const char* const names[] { "Applause", "Big Laugh 12", "WWWWWWWWWWWW", "Intro Theme", "Drum roll", "Outro", "Mmmmm mmmmmm", "Air horn" };

    for (int pad = 0; pad < 8; ++pad)
    {
        model.setPadName (pad, names[pad]);
        model.setPadJingleSize (pad, 4096);
        model.setPadColour (pad, 0xff804700);
    }

    model.setBankName (0, "Morning Show");
    model.setFreeMemory (432537600u);
}

juce::File pictureFile (const Look& look, const juce::String& what)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("screenshots")
        .getChildFile (what + " " + look.name() + ".png");
}

class WholeTexts : public ::testing::TestWithParam<Look>
{
protected:
    void SetUp() override
    {
        // The theme and the "Small Window Mode" setting are set before each test builds its
        // components. TearDown restores only the theme, so the setting stays as the last instance
        // left it.
        setDarkMode (GetParam().dark);
        Settings::getInstance()->getUserSettings().setValue ("Small Window Mode", GetParam().small);
    }

    void TearDown() override { setDarkMode (false); }

    void expectWhole (juce::Component& c, const juce::String& what)
    {
        // The picture is saved whether or not texts are cut, so a failure can be inspected. A
        // failed save is reported as its own failure.
        EXPECT_TRUE (testsupport::savePicture (snapshot (c), pictureFile (GetParam(), what)));
        const auto faults = cutTexts (c);
        EXPECT_TRUE (faults.empty()) << what.toStdString() << ", " << GetParam().name() << ":" << lines (faults);
    }

    /** The page shows the console model's pads, once the window has heard that no console is
        there (which empties them). */
    static void showTheConsole (SoundboardPage& page)
    {
        // Messages are dispatched before filling the model, so the window's handling of the
        // missing console runs first. Filling first would see the pad names wiped.
        dispatchMessages (200);
        fillTheConsoleModel();
        // Both calls pass true so the page reloads its pads and its memory display from the model
        // just filled.
        page.deviceDataChanged (true);
        page.deviceMemoryChanged (true);
    }

    testsupport::PrivateBus bus;
};

TEST_P (WholeTexts, OnBothPagesOfTheMainWindow)
{
    ::setenv ("VANT_VOLUMES", VANT_SAMPLE_CARD, 1);
    MixdeckApp::MainWindow window (productName);
    auto& main = window.getMainComponent();
    showTheConsole (main.getSoundboardPage());

    expectWhole (window, "sounds page");

    // The card's recordings listed, and the page chosen as the user does.
    main.getRecordingsPage().deviceDataChanged (true);
    main.getPageSelector().selectedSegment = 1;
    main.segmentChanged (&main.getPageSelector(), 1);
    // Messages are pumped 10 ms at a time, for up to 5000 ms, until the pages have swapped and the
    // list has a first row. Without a row, the callout below would have nothing to point at.
    ASSERT_TRUE (testsupport::waitUntil ([&] {
        dispatchMessages (10);
        return main.getRecordingsPage().isVisible() && ! main.getSoundboardPage().isVisible()
            && main.getRecordingsPage().getList().getComponentForRowNumber (0) != nullptr; }, 5000, 0));
    expectWhole (window, "podcasts page");

    auto& list = main.getRecordingsPage().getList();
    // If row 0 is not a RowComponent the cast gives null and the assertion ends the test.
    auto* row = dynamic_cast<RecordingsList::RowComponent*> (list.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    PodcastMenuCallout callout (*row, row->getTitleText());
    expectWhole (callout, "recording call-out");
}

TEST_P (WholeTexts, WhileANameIsTyped)
{
    MixdeckApp::MainWindow window (productName);
    auto& page = window.getMainComponent().getSoundboardPage();
    showTheConsole (page);

    // The longest bank name the editor takes.
    auto& bankName = page.getBankLabel();
    bankName.showEditor();
    ASSERT_NE (bankName.getCurrentTextEditor(), nullptr);
    bankName.getCurrentTextEditor()->setText ("Morning Show 16", true);
    dispatchMessages(); // the editor hears of its change through a message
    expectWhole (window, "bank name typed");

    // Pad 2 holds "WWWWWWWWWWWW", the widest of the names filled in.
    auto& pad = page.getPad (2);
    SoundboardPadEditor editor (&pad);
    // The editor is put on the desktop so its name label can open a text editor, as it does in the
    // program.
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.getNameLabel().showEditor();
    ASSERT_NE (editor.getNameLabel().getCurrentTextEditor(), nullptr);
    expectWhole (editor, "pad name typed");
}

TEST_P (WholeTexts, InThePadEditor)
{
    ScopedTheme theme (GetParam().dark);
    fillTheConsoleModel();
    // A free-standing pad 2 reads its name and colour from the model filled just above.
    SoundboardPad pad (2);
    pad.refreshFromModel (true);

    // Segments 0 and 2 are shown one at a time, and each picture is named after its segment's
    // label.
    for (const auto segment : { 0, 2 })
    {
        SoundboardPadEditor editor (&pad);
        editor.getStyleControl().selectedSegment = segment;
        expectWhole (editor, "pad editor " + editor.getStyleControl().segments[segment]);
    }
}

TEST_P (WholeTexts, InTheProgressWindow)
{
    ScopedTheme theme (GetParam().dark);
    juce::Component mainArea;
    // The area the window centres on: 280 by 620 for the small window, 320 by 790 otherwise.
    mainArea.setSize (GetParam().small ? 280 : 320, GetParam().small ? 620 : 790);

    auto& window = ProgressComponent::getOrCreateSharedWindow (&mainArea);
    window.prepare ("Morning Show 12");

    // An early and a later progress value, each with a long time text, so both bar texts and time
    // texts are checked.
    for (const auto& [progress, time] : { std::pair { 0.03, "Time Remaining : calculating.." },
                                          std::pair { 0.42, "Time Remaining : 23 hours 59 mins" } })
    {
        window.setProgressValue (progress);
        window.refresh (0);
        window.setTimeText (time);
        // The bar's own text goes into the picture name, so the two states save to different
        // files.
        expectWhole (window, "progress window " + window.getBarText());
    }

    // Deletes the shared window, so the next instance builds a fresh one for its own theme.
    ProgressComponent::deleteSharedWindow();
}

TEST_P (WholeTexts, InTheDialogs)
{
    ScopedTheme theme (GetParam().dark);
    AboutBox about;
    expectWhole (about, "about box");

    struct Box
    {
        const char* message;
        juce::StringArray buttons;
    };

    // Five message boxes, with either two buttons or just one.
    const Box boxes[] {
        { "Are you sure you want to clear the pad?", { "OK", "Cancel" } },
        { "Are you sure you want to clear all sounds on the bank?", { "OK", "Cancel" } },
        { "Are you sure you want to restore the factory sounds?", { "OK", "Cancel" } },
        { "Your Halvex Pro firmware is out of date - please update.", { "OK" } },
        { "Error transferring audio", { "OK" } },
    };

    for (const auto& box : boxes)
    {
        // For a one-button box, buttons[1] is out of range and gives an empty string. The button
        // count passed is 1, so only OK is made. The returned window is owned and deleted by the
        // unique_ptr.
        std::unique_ptr<juce::AlertWindow> alert (theme.lookAndFeel().createAlertWindow (
            productName, box.message, box.buttons[0], box.buttons[1], {}, juce::MessageBoxIconType::NoIcon,
            box.buttons.size(), nullptr));
        // Pointer subtraction gives the box's position counted from 1, so the pictures are
        // "message box 1" to "message box 5".
        expectWhole (*alert, "message box " + juce::String (&box - boxes + 1));
    }
}

TEST_P (WholeTexts, InTheFileChoosers)
{
    // The framework's own chooser, as the program shows it where the desktop has none, open on the
    // card's recordings.
    ScopedTheme theme (GetParam().dark);
    const auto folder = juce::File (VANT_SAMPLE_CARD).getChildFile ("VANT/PODCASTS");

    // The save chooser adds the overwrite warning to saveMode; the open chooser uses openMode.
    // Both can select files.
    for (const auto save : { true, false })
    {
        juce::WildcardFileFilter filter ("*.wav;*.WAV", {}, {});
        const auto flags = (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                 : juce::FileBrowserComponent::openMode)
                           | juce::FileBrowserComponent::canSelectFiles;
        juce::FileBrowserComponent browser (flags, folder, &filter, nullptr);
        // The dialog's background colour is read from the browser, so it follows the installed
        // theme.
        juce::FileChooserDialogBox box (productName, {}, browser, save, browser.findColour (juce::AlertWindow::backgroundColourId));
        box.centreWithDefaultSize (nullptr);
        dispatchMessages (300); // the folder is read on a thread of its own
        expectWhole (box, save ? "save chooser" : "open chooser");
    }
}

// The parameter names become instance names such as "small_dark", with spaces replaced because
// test names cannot contain them.
INSTANTIATE_TEST_SUITE_P (BothSizesAndThemes, WholeTexts, ::testing::ValuesIn (looks),
                          [] (const auto& info) { return juce::String (info.param.name()).replaceCharacter (' ', '_').toStdString(); });
}
