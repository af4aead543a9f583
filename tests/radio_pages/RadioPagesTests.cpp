// The radio-module pages 4 to 8 against the simulated radio module: the whole path through an
// update, the up-to-date path, the modules going, an update that fails (no matching image, a
// module that stops asking), their texts, and the quit rule while the modules update.

#include "radio_engine/ManagerFixture.h"
#include "updater_ui/SpinCounter.h"
#include "updater_ui/WizardFixture.h"

#include "engine/DeviceManager.h"
#include "engine/radio/GfRuntime.h"
#include "ui/OrvUpdaterApplication.h"
#include "ui/pages/ConnectRadioProductPage.h"
#include "ui/pages/RadioSide.h"
#include "ui/pages/UpdatingRadioProductPage.h"
#include "ui/pages/VersionRadioProductPage.h"

using namespace radiotest;

namespace
{
/** The texts a page draws in one paint, in order. */
class TextTrace : public Page::TextObserver
{
public:
    // Registers itself as the one page-text observer for as long as it lives; the destructor
    // clears the registration.
    TextTrace() { Page::setTextObserver (this); }
    ~TextTrace() override { Page::setTextObserver (nullptr); }

    // Clears drawn, then paints the whole page into an off-screen 660×440 image, so that
    // pageTextDrawn collects every text the page draws, in order.
    juce::StringArray of (Page& page)
    {
        drawn.clear();
        juce::Image image (juce::Image::ARGB, 660, 440, true);
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        return drawn;
    }

    void pageTextDrawn (const Page&, const juce::String& text, juce::Rectangle<float>) override { drawn.add (text); }

private:
    juce::StringArray drawn;
};

/** One temporary folder for the whole run: the manager, made once, keeps its images there. */
void useOwnTemporaryFolder()
{
    // A function-local static is created on the first call and kept until the program ends, so
    // every test of the fixture shares one folder with the manager.
    static PrivateTemporaryFolder folder;
}

class RadioPages : public WizardFixture
{
protected:
    // The folder is set up before any test makes the manager. The product name feeds every text
    // compared below.
    RadioPages()
    {
        useOwnTemporaryFolder();
        pages().setProductName ("Skylet");
    }

    // The manager is a singleton that outlives each test, so this fixture's listener is removed
    // and the manager's thread stopped here. The tick source is reset because some tests replace
    // it, and the module is unplugged last.
    ~RadioPages() override
    {
        if (auto* radio = RadioDeviceManager::getInstanceWithoutCreating())
        {
            radio->removeListener (&heard);
            radio->stopThread();
        }
        gfSetTickSource (nullptr);
        content = nullptr;
        if (module != nullptr)
            module->unplug();
    }

    // The fault spec is applied before plugging; if it is refused, the ASSERT returns before the
    // module is plugged.
    void plugModule (sim::RadioModuleDevice::Options options = {}, const char* fault = nullptr)
    {
        module = std::make_unique<sim::RadioModuleDevice> (options);
        if (fault != nullptr)
        {
            ASSERT_TRUE (module->applyFaultSpec (fault));
        }
        ASSERT_TRUE (module->plug());
    }

    /** Shows page 4 and waits for the modules to be connected. */
    void connect()
    {
        // The listener is added once page 4 shows. The wait ends when page 4's next button is
        // enabled, which is how these tests detect a connected module.
        pages().showPage (4);
        ASSERT_EQ (currentNumber(), 4);
        RadioDeviceManager::getInstance()->addListener (&heard);
        ASSERT_TRUE (dispatchUntil ([] { return current()->nextButton.isEnabled(); }, 5000));
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        // 20 ms of message dispatch after the click lets the page change take effect before the
        // next check.
        dispatchMessages (20);
    }

    TextTrace texts;
    HeardListener heard;
    std::unique_ptr<sim::RadioModuleDevice> module;
};
}

// Follows a module running the older version from page 4 through pages 5 and 6 to page 7, then
// checks the flash, the restarted version and Home.
TEST_F (RadioPages, AnUpdateLeadsThroughTheVersionAndUpdatingPagesToTheCompletePage)
{
    plugModule();
    connect();
    EXPECT_EQ (texts.of (*current()), juce::StringArray (" Skylet Firmware Easy Update", "Connect Skylet interface to your computer"));

    click (current()->nextButton);
    ASSERT_EQ (currentNumber(), 5);
    EXPECT_EQ (texts.of (*current())[2], "Your Skylet is running firmware version 1.15\r\nThe current version of the firmware is 1.16");

    click (current()->nextButton);
    ASSERT_EQ (currentNumber(), 6);

    // The ring follows the reports while page 6 shows, and page 7 follows the finish.
    std::vector<int> shown;
    // Records each new value of the progress ring while page 6 shows it in percentage mode;
    // repeated values are dropped, so shown lists only the changes.
    ASSERT_TRUE (dispatchUntil ([&] {
        if (auto* updating = dynamic_cast<UpdatingRadioProductPage*> (current()))
            if (updating->getProgressWidget().getMode() == ProgressWidget::percentage
                && (shown.empty() || shown.back() != updating->getProgressWidget().getValue()))
                shown.push_back (updating->getProgressWidget().getValue());
        return currentNumber() == 7;
    }, 60000));
    ASSERT_GE (shown.size(), 3u);
    // adjacent_find with greater finds the first value followed by a smaller one, which is where a
    // new pass began.
    EXPECT_NE (std::adjacent_find (shown.begin(), shown.end(), std::greater<int>()), shown.end()) << "a new pass starts low again";
    EXPECT_EQ (heard.percents.back(), 100);
    EXPECT_EQ (texts.of (*current())[2], "Your Skylet is running the firmware version 1.16");

    // Page 7 comes once both devices hold their images; the module then restarts with their version.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE (module->devices()[i].flash == flashWithImage (sim::radioImageRecipes[i])) << i;
    // Page 7 can appear before the module has restarted, so the test waits for isUpdating to drop
    // before reading the version.
    ASSERT_TRUE (dispatchUntil ([&] { return ! RadioDeviceManager::getInstance()->isUpdating(); }, 10000));
    EXPECT_EQ (module->stateAsJson()["version"].toString(), "116");
    EXPECT_EQ (heard.finished, 1);

    // Home leaves the radio side.
    click (current()->backButton);
    EXPECT_EQ (currentNumber(), 1);
    // Home also stops the manager's thread.
    EXPECT_FALSE (RadioDeviceManager::getInstance()->hasThread());
}

TEST_F (RadioPages, ModulesRunningTheImagesVersionGoFromPage4ToPage8)
{
    sim::RadioModuleDevice::Options options;
    // The module already runs 0x116, the version in the images, so next leads straight to page 8.
    options.version = 0x116;
    plugModule (options);
    connect();

    click (current()->nextButton);
    ASSERT_EQ (currentNumber(), 8);
    EXPECT_EQ (texts.of (*current()),
               juce::StringArray (" Skylet Firmware Easy Update", "Your firmware is up to date",
                                  "Your Skylet is running firmware version 1.16\r\n1.16 is the latest version."));
    EXPECT_TRUE (current()->backButton.isVisible());
    EXPECT_FALSE (current()->nextButton.isVisible());
}

TEST_F (RadioPages, Page4sArrowSpinsOncePerConnectionNotOnEveryReport)
{
    plugModule();
    pages().showPage (4);
    auto& page = dynamic_cast<ConnectRadioProductPage&> (*current());
    // SpinCounter counts each spin of the arrow on the next button.
    SpinCounter counter (page.nextButton);

    // Until the arrow tells whether the modules are there and any spin it began is over.
    const auto settles = [&] (bool present) {
        // Settled means the enabled state matches and no animation is running, so a spin still in
        // progress is counted before the checks.
        return dispatchUntil ([&] { return page.nextButton.isEnabled() == present && ! page.getAnimator().isAnimating(); },
                              5000);
    };

    // The stack's start reports the modules missing before it finds them; from the first
    // connection on, each arrival spins the arrow once and going away does not.
    ASSERT_TRUE (settles (true));
    // Spins up to this point, including any from the first connection, form the baseline.
    const int spinsBefore = counter.spins;

    for (int connection = 1; connection <= 2; ++connection)
    {
        module->unplug();
        ASSERT_TRUE (settles (false));
        // After n unplugs and n - 1 replugs, exactly n - 1 spins have been added: 0 after the
        // first unplug and 1 after the second.
        EXPECT_EQ (counter.spins - spinsBefore, connection - 1) << "going away " << connection;

        ASSERT_TRUE (module->plug());
        ASSERT_TRUE (settles (true));
        EXPECT_EQ (counter.spins - spinsBefore, connection) << "arrival " << connection;
    }
}

TEST_F (RadioPages, ModulesGoingOnPage6LeadBackToPage4AndAPendingUpdateHoldsTheProgram)
{
    // The stall fault makes the module stop asking mid-update, so the update stays pending while
    // the page holds.
    plugModule ({}, "stall:20");
    connect();
    // Before the update starts, the radio side does not prevent quitting.
    EXPECT_TRUE (OrvUpdaterApplication::mayQuit (DeviceManager::getInstance(), OrvUpdaterApplication::radioUpdateRunning));

    click (current()->nextButton);
    click (current()->nextButton);
    ASSERT_EQ (currentNumber(), 6);
    ASSERT_TRUE (dispatchUntil ([] { return RadioDeviceManager::getInstance()->isUpdating(); }, 5000));
    // 300 ms of messages pass without a page change, so page 6 holds while the module is silent.
    dispatchMessages (300);
    EXPECT_EQ (currentNumber(), 6) << "the module stopped asking";
    EXPECT_FALSE (OrvUpdaterApplication::mayQuit (DeviceManager::getInstance(), OrvUpdaterApplication::radioUpdateRunning));

    module->unplug();
    ASSERT_TRUE (dispatchUntil ([] { return currentNumber() == 4; }, 5000));
    EXPECT_FALSE (current()->nextButton.isEnabled());
    // Going back to page 4 keeps the manager's thread running.
    EXPECT_TRUE (RadioDeviceManager::getInstance()->hasThread()) << "page 4 waits for the modules again";
    EXPECT_TRUE (OrvUpdaterApplication::mayQuit (DeviceManager::getInstance(), OrvUpdaterApplication::radioUpdateRunning));
}

TEST_F (RadioPages, AModuleThatStopsAskingEndsPage6AsFailedOnceItsSilenceLasts)
{
    // Same stall as above, but the stack's clock is moved past the silence limit, so the stall
    // ends as a failure shown on page 6.
    plugModule ({}, "stall:20");
    connect();
    click (current()->nextButton);
    click (current()->nextButton);
    ASSERT_EQ (currentNumber(), 6);
    ASSERT_TRUE (dispatchUntil ([] { return RadioDeviceManager::getInstance()->isUpdating(); }, 5000));
    dispatchMessages (300);
    EXPECT_FALSE (current()->backButton.isVisible());
    EXPECT_FALSE (OrvUpdaterApplication::mayQuit (DeviceManager::getInstance(), OrvUpdaterApplication::radioUpdateRunning));

    // The stack's clock moves on by the limit: the silence has lasted.
    const auto realTick = [] {
        using namespace std::chrono;
        return static_cast<std::uint32_t> (duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count());
    };
    // The tick source now returns real time plus silenceLimitMs, and gfDispatch runs the stack
    // once under that clock. The fixture's destructor restores the real clock.
    gfSetTickSource ([realTick] { return realTick() + GfFwu::silenceLimitMs; });
    gfDispatch();
    ASSERT_TRUE (dispatchUntil ([] { return current()->backButton.isVisible(); }, 5000));
    EXPECT_EQ (texts.of (*current()),
               juce::StringArray (" Skylet Firmware Easy Update", "Firmware update failed", "Your Skylet stopped answering."));
    EXPECT_TRUE (OrvUpdaterApplication::mayQuit (DeviceManager::getInstance(), OrvUpdaterApplication::radioUpdateRunning));

    click (current()->backButton);
    EXPECT_EQ (currentNumber(), 1);
    EXPECT_FALSE (RadioDeviceManager::getInstance()->hasThread());
}

TEST_F (RadioPages, Page6TellsOfAFailureOnlyOnceNoDeviceIsBeingUpdatedAndHomeNeverStopsAnUpdate)
{
    plugModule();
    connect();
    auto* radio = RadioDeviceManager::getInstance();
    // Only image B is deleted, so device A is written and the missing image is found only at
    // device B.
    ASSERT_TRUE (radio->getFileB().deleteFile());

    click (current()->nextButton);
    click (current()->nextButton);
    ASSERT_EQ (currentNumber(), 6);
    ASSERT_TRUE (dispatchUntil ([radio] { return radio->isDeviceBeingUpdated(); }, 5000));

    // Home, had it been shown, leaves the stack running while device A is written.
    current()->buttonClicked (&current()->backButton);
    dispatchMessages (20);
    ASSERT_EQ (currentNumber(), 6);
    ASSERT_TRUE (radio->hasThread());

    // Device B has no image: the failure is told once device A is done, not before.
    bool homeWhileUpdating = false;
    // homeWhileUpdating latches if the back button is ever visible while a device is still being
    // written.
    ASSERT_TRUE (dispatchUntil ([&] {
        homeWhileUpdating = homeWhileUpdating || (current()->backButton.isVisible() && radio->isDeviceBeingUpdated());
        return current()->backButton.isVisible();
    }, 60000));
    EXPECT_FALSE (homeWhileUpdating);
    EXPECT_TRUE (module->devices()[0].flash == flashWithImage (sim::radioImageRecipes[0]));
    EXPECT_EQ (heard.failures, std::vector<RadioUpdateFailure> { RadioUpdateFailure::noMatchingFile });
    EXPECT_EQ (texts.of (*current())[2], "No firmware file matches your Skylet.");

    click (current()->backButton);
    EXPECT_EQ (currentNumber(), 1);
    EXPECT_FALSE (radio->hasThread());
}

TEST_F (RadioPages, Page6SpinsUntilAReportAbove0AndShowsWhyAnUpdateFailed)
{
    // A standalone page driven by hand, with no manager or module involved.
    UpdatingRadioProductPage page ("Skylet");
    page.setSize (660, 440);
    const auto& widget = page.getProgressWidget();
    ASSERT_TRUE (widget.isSpinning());

    // A first report of 0 keeps the spinner (its value is kept); the first above 0 brings the ring
    // for good.
    page.progressChanged (0);
    EXPECT_EQ (widget.getMode(), ProgressWidget::spinner);
    EXPECT_TRUE (widget.isSpinning());
    EXPECT_EQ (widget.getValue(), 0);
    page.progressChanged (3);
    EXPECT_EQ (widget.getMode(), ProgressWidget::percentage);
    EXPECT_FALSE (widget.isSpinning());
    EXPECT_EQ (widget.getValue(), 3);
    // Once in percentage mode, a 0 keeps that mode and shows 0.
    page.progressChanged (0);
    EXPECT_EQ (widget.getMode(), ProgressWidget::percentage);
    EXPECT_EQ (widget.getValue(), 0);

    const std::pair<RadioUpdateFailure, const char*> reasons[] = {
        { RadioUpdateFailure::noMatchingFile, "No firmware file matches your Skylet." },
        { RadioUpdateFailure::unusableFile, "The firmware file for your Skylet is damaged." },
        { RadioUpdateFailure::noAnswer, "Your Skylet stopped answering." },
    };
    for (const auto& [reason, text] : reasons)
    {
        // Each failure hides the ring and shows Home. The progress report that follows restores
        // the updating state, so the next reason starts from an updating page.
        page.updateFailed (reason);
        EXPECT_EQ (texts.of (page), juce::StringArray (" Skylet Firmware Easy Update", "Firmware update failed", text));
        EXPECT_TRUE (page.backButton.isVisible());
        EXPECT_FALSE (widget.isVisible());

        // Progress after all: a device is being written, and the page shows it going on.
        page.progressChanged (40);
        EXPECT_EQ (texts.of (page)[1], "Installing update...");
        EXPECT_FALSE (page.backButton.isVisible());
        EXPECT_TRUE (widget.isVisible());
    }
}

TEST_F (RadioPages, Page6SaysSoWhenNoImageMatchesAndLetsTheUserLeave)
{
    plugModule();
    connect();
    auto* radio = RadioDeviceManager::getInstance();
    ASSERT_TRUE (radio->getFileA().deleteFile() && radio->getFileB().deleteFile());

    click (current()->nextButton);
    click (current()->nextButton);
    ASSERT_EQ (currentNumber(), 6);
    ASSERT_TRUE (dispatchUntil ([] { return current()->backButton.isVisible(); }, 5000));
    EXPECT_EQ (texts.of (*current()),
               juce::StringArray (" Skylet Firmware Easy Update", "Firmware update failed", "No firmware file matches your Skylet."));

    click (current()->backButton);
    EXPECT_EQ (currentNumber(), 1);
    EXPECT_FALSE (radio->hasThread());
}

TEST_F (RadioPages, VersionsReadInHexadecimalAndOnlyPage5TitleHasNoLeadingSpace)
{
    // Versions are read in hex: the high byte is the major part and the low byte two hex digits,
    // so 0x20a gives "2" and "0a", and 0 gives "0.00".
    EXPECT_EQ (radioVersionToString (0x116), "1.16");
    EXPECT_EQ (radioVersionToString (0x20a), "2.0a");
    EXPECT_EQ (radioVersionToString (0), "0.00");

    VersionRadioProductPage page5 ("Skylet");
    page5.setSize (660, 440);
    EXPECT_EQ (texts.of (page5)[0], "Skylet Firmware Easy Update");

    UpdatingRadioProductPage page6 ("Skylet");
    page6.setSize (660, 440);
    // Only page 6's title keeps the leading space that page 5's title lacks.
    EXPECT_EQ (texts.of (page6)[0], " Skylet Firmware Easy Update");
    EXPECT_FALSE (page6.backButton.isVisible()) << "no button while updating";
}

// No manager may exist before the question is asked, so the second check shows that
// radioUpdateRunning did not create one.
TEST (RadioQuitRule, AskingDoesNotMakeTheRadioManager)
{
    ASSERT_EQ (RadioDeviceManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_FALSE (OrvUpdaterApplication::radioUpdateRunning());
    EXPECT_EQ (RadioDeviceManager::getInstanceWithoutCreating(), nullptr);
}
