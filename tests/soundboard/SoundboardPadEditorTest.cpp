// The pad editor: playback styles, the name, the colour and the clear confirmation, each as it
// reaches the console.

#include "SoundboardFixture.h"

#include "files/PadTransfers.h"
#include "support/ProgressWindowActions.h"
#include "ui/soundboard/SoundboardPadEditor.h"

using namespace soundboardtest;
using testsupport::WhenThen;

namespace
{
// These command numbers are the only link between each check and the console's log, since
// framesAfterJobs counts frames by number; each check counts one command and ignores all others.
constexpr int padColourCommand = 0;
constexpr int playStyleCommand = 1;
constexpr int padNameCommand = 2;
constexpr int clearPadCommand = 3;

// True while at least one alert counted by apptest::countProductAlerts is open; WhenThen fires on
// it, and the tests wait on its negation to know every dialog has gone.
bool anAlertIsOpen()
{
    return apptest::countProductAlerts() > 0;
}

class PadEditor : public ConnectedSoundboard
{
protected:
    static constexpr int padNumber = 5;
    // The model and the console number pads across all banks, eight per bank, while the page
    // numbers them within the bank it shows: pad 5 of bank 1 is 8 + 5 = 13.
    static constexpr int padIndex = 8 + padNumber;   // bank 1

    void SetUp() override
    {
        ConnectedSoundboard::SetUp();
        // This must be set before deviceDataChanged, so that the page shows bank 1 and getPad (5)
        // stands for model pad 13.
        currentBank = 1;
        givePadASound (padIndex, 0xff008000, "Applause", 2);
        page.deviceDataChanged (true);
        // The refresh may queue jobs. Waiting for them and clearing the log means each test counts
        // only the frames its own actions cause.
        comms->waitUntilIdle();
        console.clearCommandLog();
    }

    SoundboardPad& pad() { return page.getPad (padNumber); }

    /** Clicks the segment as a mouse release in its middle. */
    void clickSegment (SoundboardPadEditor& editor, int segment)
    {
        auto& control = editor.getStyleControl();
        // The control has four equal segments, so the x is the middle of the chosen one: segment 2
        // of a 220-wide control gives 2.5 * 220 / 4 = 137.5.
        control.mouseUp (mouseEventAt (control, ((float) segment + 0.5f) * (float) control.getWidth() / 4.0f, 15.0f));
    }
};
}

TEST_F (PadEditor, LaysItselfOutAndShowsThePad)
{
    SoundboardPadEditor editor (&pad());
    EXPECT_EQ (editor.getWidth(), 270);
    EXPECT_EQ (editor.getHeight(), 320);
    EXPECT_EQ (editor.getNameLabel().getBounds(), juce::Rectangle<int> (20, 38, 220, 27));
    EXPECT_EQ (editor.getColourPicker().getBounds(), juce::Rectangle<int> (20, 98, 220, 100));
    EXPECT_EQ (editor.getStyleControl().getBounds(), juce::Rectangle<int> (25, 236, 220, 30));
    EXPECT_EQ (editor.getSaveButton().getBounds(), juce::Rectangle<int> (15, 276, 70, 34));
    EXPECT_EQ (editor.getSendButton().getBounds(), juce::Rectangle<int> (100, 276, 70, 34));
    EXPECT_EQ (editor.getClearButton().getBounds(), juce::Rectangle<int> (185, 276, 70, 34));

    EXPECT_EQ (editor.getNameLabel().getText(), "Applause");
    EXPECT_EQ (editor.getColourPicker().getSelectedColour(), juce::Colour (0xff008000));
    EXPECT_EQ (editor.getStyleControl().segments, juce::StringArray ({ "Latch", "Pause", "Replay", "Play" }));
    EXPECT_EQ (editor.getSendButton().getTooltip(), "Transfer a sound to your Halvex Pro");

    // The stored playback style picks the segment; one the editor does not know shows Latch.
    const std::pair<int, int> styles[] { { 0, 2 }, { 1, 3 }, { 2, 0 }, { 3, 1 }, { 7, 0 } };

    // Each pair is (stored style, expected segment), over the segments Latch, Pause, Replay, Play.
    // Style 0 shows Replay (2), and style 2 shows Latch (0), as does the unknown style 7.
    for (const auto& [style, segment] : styles)
    {
        comms->getShowData().setPadPlayStyle (padIndex, style);
        // The editor reads the model only when asked. Without this call it keeps the segment it
        // chose when it was built, with style 2.
        editor.refreshFromModel();
        EXPECT_EQ (editor.getStyleControl().selectedSegment, segment) << "style " << style;
    }
}

TEST_F (PadEditor, StyleClicksSendTheConsoleValues)
{
    SoundboardPadEditor editor (&pad());

    // Segment clicked -> playback style the console gets.
    const std::pair<int, int> clicks[] { { 3, 1 }, { 2, 0 }, { 1, 3 }, { 0, 2 } };
    // The log is not cleared between clicks, so the count adds up: each click that changes the
    // style adds exactly one frame.
    int sent = 0;

    // The clicks map back through the same table: segment 3 sends style 1, segment 0 sends style
    // 2. They start at segment 3 because segment 0 (style 2) is already selected, and a click on
    // it would send nothing.
    for (const auto& [segment, style] : clicks)
    {
        clickSegment (editor, segment);
        EXPECT_EQ (framesAfterJobs (playStyleCommand), ++sent);
        EXPECT_EQ (console.pad (padIndex).style, style) << "segment " << segment;
        EXPECT_EQ (comms->getShowData().getPad (padIndex).playStyle, style);
    }

    // The selected segment again sends nothing.
    clickSegment (editor, 0);
    // The last click chose segment 0, so clicking it again leaves the count where it was.
    EXPECT_EQ (framesAfterJobs (playStyleCommand), sent);
}

TEST_F (PadEditor, SendsWhatTheConsoleKeepsOfANewNameAndNothingForTheSameName)
{
    SoundboardPadEditor editor (&pad());
    auto& label = editor.getNameLabel();

    // The console keeps 16 characters. The 17-character "Seventeen Letters" arrives as "Seventeen
    // Letter", and the page's pad then shows the kept text, not the typed one.
    label.setText ("Seventeen Letters", juce::sendNotificationSync);
    EXPECT_EQ (framesAfterJobs (padNameCommand), 1);
    EXPECT_EQ (console.pad (padIndex).name, "Seventeen Letter");
    EXPECT_EQ (pad().getPadName(), "Seventeen Letter");

    label.setText ("Seventeen Letter", juce::sendNotificationSync);
    label.setText ("Seventeen Letters", juce::sendNotificationSync);
    // Neither name is sent. "Seventeen Letter" equals the stored name, and "Seventeen Letters",
    // cut to 16 characters, equals it too, so the count stays at 1.
    EXPECT_EQ (framesAfterJobs (padNameCommand), 1);

    // The colour chosen goes the same way: sent when it changed, not again.
    auto& picker = editor.getColourPicker();
    // Fixed bounds put the point (22, 25) on the first swatch whatever the editor's own layout is.
    picker.setBounds (0, 0, 220, 100);
    picker.mouseUp (mouseEventAt (picker, 22, 25));   // the first swatch: console red
    // Letting the message loop run lets the picker's change arrive before the jobs are waited for.
    apptest::pumpFor (50);
    EXPECT_EQ (framesAfterJobs (padColourCommand), 1);
    EXPECT_EQ (console.pad (padIndex).red, 0xff);
    EXPECT_EQ (console.pad (padIndex).green, 0);
    picker.mouseUp (mouseEventAt (picker, 22, 25));
    apptest::pumpFor (50);
    // The same swatch chosen again is no change, so there is still only one colour frame.
    EXPECT_EQ (framesAfterJobs (padColourCommand), 1);
}

TEST_F (PadEditor, ClearsThePadOnlyWhenConfirmedAndWhenItHoldsASound)
{
    struct Case
    {
        const char* what;
        // This is the index of the alert button that AlertAnswerer presses when the confirmation
        // opens.
        int button;          // 0 OK, 1 Cancel
        bool holdsSound;
        bool cleared;
    };

    const Case cases[] {
        { "cancelled", 1, true, false },
        { "confirmed", 0, true, true },
        { "confirmed on an empty pad", 0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case begins by giving the pad its 4096-byte sound again, which also clears the log.
        // The case cleared on the previous pass therefore does not carry over.
        givePadASound (padIndex, 0xff008000, "Applause");
        // The model alone is emptied; the console pad keeps its sound, so only the editor's own
        // check can hold back the clear.
        if (! c.holdsSound)
            comms->getShowData().setPadJingleSize (padIndex, 0);

        // The page starts by showing 0.0 MB while the console reports 5 * 1048576 bytes. The label
        // can read "5.0" only if the clear's job takes up the memory the console reports.
        comms->getShowData().setFreeMemory (0);
        page.deviceDataChanged (true);
        page.deviceMemoryChanged (true);
        console.setFreeMemory (5u * 1048576u);

        SoundboardPadEditor editor (&pad());
        apptest::AlertAnswerer answer (c.button);
        editor.buttonClicked (&editor.getClearButton());

        // The confirmation opens in all three cases, even for the empty pad. Only the job that
        // follows depends on the answer and on the sound.
        EXPECT_TRUE (apptest::pumpUntil ([&] { return answer.hasAnswered(); }));
        EXPECT_EQ (framesAfterJobs (clearPadCommand), c.cleared ? 1 : 0);
        EXPECT_EQ (console.pad (padIndex).soundSize == 0, c.cleared);

        // Nothing reads the console again: at the job's end the page shows the emptied pad and the
        // memory the console reports.
        apptest::pumpFor (100);
        EXPECT_EQ (pad().getPadName(), c.holdsSound && ! c.cleared ? "Applause" : "");
        EXPECT_EQ (pad().getLoadButton().isVisible(), ! (c.holdsSound && ! c.cleared));
        // The first word of the memory label is the figure in MB.
        EXPECT_EQ (page.getMemoryLabel().getText().upToFirstOccurrenceOf (" ", false, false), c.cleared ? "5.0" : "0.0");
    }
}

TEST_F (PadEditor, AConsoleGoneWhileTheClearBoxIsOpenLeavesNothingBehind)
{
    // SafePointer turns null once the call-out deletes the editor, so the later wait can tell that
    // it has gone.
    juce::Component::SafePointer<SoundboardPadEditor> editor (openEditor (pad()));
    ASSERT_NE (editor, nullptr);

    // As the main component does when the console goes: every modal component is dismissed.
    WhenThen unplug (anAlertIsOpen, [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
    // The clear confirmation opens an alert. The WhenThen then cancels every modal component, the
    // call-out included, while the question is still open.
    editor->buttonClicked (&editor->getClearButton());
    EXPECT_TRUE (apptest::pumpUntil ([&] { return unplug.fired; }));

    ASSERT_TRUE (apptest::pumpUntil ([&] { return editor == nullptr && ! anAlertIsOpen(); }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (framesAfterJobs (clearPadCommand), 0);
    // The console pad still holds its 4096-byte sound: the dismissed confirmation sent no clear.
    EXPECT_EQ (console.pad (padIndex).soundSize, 4096u);
}

TEST_F (PadEditor, ItsDialogsOpenOnlyOnceItsCallOutIsGone)
{
    // The call-out stays above ordinary windows: any dialog opened while it shows is hidden by it.
    const auto callOutShowing = []
    {
        auto& desktop = juce::Desktop::getInstance();

        // The call-out is placed on the desktop as a top-level component, so it is found among the
        // desktop's components.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)) != nullptr)
                return true;

        return false;
    };

    struct Dialog
    {
        const char* what;
        // Pointer to a member getter, so that each case can press its own button of the same
        // editor.
        juce::DrawableButton& (SoundboardPadEditor::*button)();
    };

    const Dialog dialogs[] {
        { "save chooser", &SoundboardPadEditor::getSaveButton },
        { "open chooser", &SoundboardPadEditor::getSendButton },
        { "clear confirmation", &SoundboardPadEditor::getClearButton },
    };

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.what);
        int opened = 0;
        bool callOutAtOpening = true;
        // Each dialog records that it opened and whether the call-out was still on the desktop at
        // that moment.
        const auto dialogOpens = [&] { ++opened; callOutAtOpening = callOutShowing(); };

        // The file choosers are swapped for lambdas that return no file. No real dialog appears,
        // and the save or send ends as if it were cancelled.
        auto choosers = AudioUtils::PadTransfers::nativeDialogs();
        choosers.chooseFileToSave = [&] (const juce::File&) { dialogOpens(); return juce::File(); };
        choosers.chooseFilesToOpen = [&] (const juce::File&, const juce::String&) { dialogOpens(); return juce::Array<juce::File>(); };
        AudioUtils::PadTransfers::setDialogs (choosers);
        // The confirmation counts as a dialog when its alert appears. Its button at index 1,
        // Cancel in the clear cases above, then closes it.
        WhenThen confirmation (anAlertIsOpen, [&]
        {
            dialogOpens();
            auto* modal = juce::ModalComponentManager::getInstance();

            for (int i = 0; i < modal->getNumModalComponents(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                    apptest::alertButtons (*alert)[1]->triggerClick();
        });

        auto* editor = openEditor (pad());
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (callOutShowing());
        editor->buttonClicked (&(editor->*d.button)());

        EXPECT_TRUE (apptest::pumpUntil ([&] { return opened > 0 && ! anAlertIsOpen(); }));
        // Exactly one dialog opens per button, and it opens only after the call-out has gone.
        EXPECT_EQ (opened, 1);
        EXPECT_FALSE (callOutAtOpening);
        // The native choosers are put back, because the lambdas capture locals of this pass of the
        // loop.
        AudioUtils::PadTransfers::setDialogs (AudioUtils::PadTransfers::nativeDialogs());
    }
}
