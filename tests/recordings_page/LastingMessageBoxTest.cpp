// A failure box against what closes every dialog at once while the console is connected: a change
// of the card's volumes, and a transfer's progress window.

#include "FixtureCard.h"

#include "companion_app/AppTestSupport.h"
#include "files/Constants.h"
#include "files/LastingMessageBox.h"
#include "files/ThreadWithProgress.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainWindow.h"
#include "ui/recordings/RecordingsPage.h"

#include <gtest/gtest.h>

namespace
{
const juce::String failure { "The console is not answering: bank 1 may not have been cleared." };

struct Transfer : ThreadWithProgress
{
    explicit Transfer (juce::Component& parent) : ThreadWithProgress ("Transfer", &parent) {}
    void run() override { setProgress (1.0); }
};

juce::Array<juce::AlertWindow*> openBoxes()
{
    juce::Array<juce::AlertWindow*> boxes;
    auto* modal = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)); box != nullptr && box->isVisible())
            boxes.add (box);

    return boxes;
}

bool failureShown()
{
    const auto boxes = openBoxes();
    return boxes.size() == 1 && apptest::messageOf (*boxes[0]) == failure;
}
}

TEST (LastingMessageBox, AFailureOutlastsWhatClosesEveryDialogUntilTheUserClosesIt)
{
    FixtureCard card;
    sim::ConsoleSimulator console;
    ASSERT_TRUE (console.plug());
    MixdeckApp::MainWindow window { productName };
    auto& main = window.getMainComponent();
    ASSERT_TRUE (apptest::waitForConnection (main, true));

    struct Case
    {
        const char* what;
        std::function<void()> closeEveryDialog;
        const char* userCloses;
        std::function<void (juce::AlertWindow&)> close;
    };

    const Case cases[] {
        { "a volume change", [&] { main.getRecordingsPage().getList().mountedVolumeListChanged(); },
          "with OK", [] (juce::AlertWindow& box) { apptest::alertButtons (box)[0]->triggerClick(); } },
        { "a transfer", [&] { EXPECT_TRUE (Transfer (main).runThread()); },
          "with the window's close", [] (juce::AlertWindow& box) { static_cast<juce::Component&> (box).userTriedToCloseWindow(); } },
    };

    // Each case on its own: a failed check ends that case only, and what it left open is closed.
    const auto check = [] (const Case& c)
    {
        SCOPED_TRACE (c.what);

        // A call-out (or a confirmation) is open when the failure is told.
        juce::Component callOut;
        callOut.setVisible (true);
        callOut.enterModalState (false);

        LastingMessageBox::show (failure);
        ASSERT_TRUE (apptest::pumpUntil (failureShown, 2000));

        c.closeEveryDialog();

        // The call-out is gone; the failure is on screen once, and not under a progress window.
        ASSERT_TRUE (apptest::pumpUntil (failureShown, 5000)) << openBoxes().size() << " boxes";
        EXPECT_FALSE (ProgressComponent::isSharedWindowShown());
        EXPECT_FALSE (callOut.isCurrentlyModal());

        // Told again while it is on screen, it is not shown twice.
        LastingMessageBox::show (failure);
        apptest::pumpFor (100);
        EXPECT_TRUE (failureShown()) << openBoxes().size() << " boxes";

        SCOPED_TRACE (c.userCloses);
        c.close (*openBoxes()[0]);
        EXPECT_TRUE (apptest::pumpUntil ([] { return openBoxes().isEmpty(); }, 2000));
        apptest::pumpFor (250);
        EXPECT_TRUE (openBoxes().isEmpty()) << "closed by the user, it comes back";
    };

    for (const auto& c : cases)
    {
        check (c);
        LastingMessageBox::closeAll();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        apptest::pumpUntil ([] { return openBoxes().isEmpty(); }, 2000);
    }

    console.unplug();
    EXPECT_TRUE (apptest::waitForConnection (main, false));
}
