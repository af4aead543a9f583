#include "AlertAnswers.h"
#include "FixtureCard.h"

#include "companion_app/AppTestSupport.h"
#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "support/AstrayReplies.h"
#include "support/ModelMatchesConsole.h"
#include "support/WatchedFifo.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainWindow.h"
#include "ui/recordings/PodcastMenuCallout.h"
#include "ui/recordings/RecordingsPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
using cardtest::takeErrorBox;
using Row = RecordingsList::RowComponent;

struct Page
{
    Page()
    {
        page.setSize (312, 624);
        page.deviceDataChanged (false);
    }

    Row& row (int index) { return *dynamic_cast<Row*> (page.getList().getComponentForRowNumber (index)); }
    const std::vector<PodcastRecord>& records() { return page.getList().getRecords(); }

    RecordingsPage page;
};

/** Counts the data notifications that PodcastComms delivers to its listeners, as the pages get them. */
struct DataChanges : public PodcastComms::Listener
{
    DataChanges() { PodcastComms::getInstance()->addListener (this); }
    ~DataChanges() override { PodcastComms::getInstance()->removeListener (this); }

    void deviceDataChanged (bool) override { ++count; }

    int count = 0;
};

const juce::StringArray threeParts { "PODCAST_0003_A.WAV", "PODCAST_0003_B.WAV", "PODCAST_0003_C.WAV" };
}

TEST (DeletePodcast, AsksByNameAndCancelKeepsEveryFile)
{
    FixtureCard card;
    Page page;
    apptest::AlertAnswerer cancel (1);
    page.row (1).confirmDelete();

    EXPECT_EQ (cancel.message, "Are you sure you want to delete Podcast 4 ?");
    for (const auto& name : threeParts)
        EXPECT_TRUE (card.file (name).existsAsFile()) << name;
    EXPECT_EQ (page.records().size(), 5u);
}

TEST (DeletePodcast, ConfirmedRemovesEveryPartAndTheRowAndTellsThePages)
{
    FixtureCard card;
    Page page;
    DataChanges changes;
    apptest::pumpFor (20);
    changes.count = 0;

    apptest::AlertAnswerer ok (0);
    page.row (1).confirmDelete();

    for (const auto& name : threeParts)
        EXPECT_FALSE (card.file (name).exists()) << name;
    ASSERT_EQ (page.records().size(), 4u);
    EXPECT_EQ (page.records()[1].title, "Podcast 3");
    EXPECT_EQ (page.row (1).getTitleText(), "Podcast 3");
    EXPECT_EQ (takeErrorBox(), "");
    EXPECT_EQ (changes.count, 1);
}

TEST (DeletePodcast, AWriteProtectedCardLosesNothing)
{
    FixtureCard card;
    if (! card.isLocked())
        GTEST_SKIP() << "this process can write everywhere";

    Page page;
    {
        apptest::AlertAnswerer ok (0);
        page.row (4).confirmDelete();
    }
    EXPECT_EQ (takeErrorBox(), RecordingsList::deleteError);
    EXPECT_TRUE (card.lockedFile().existsAsFile());
    EXPECT_EQ (page.records().size(), 5u);

    // A recording with writable files and one protected file keeps them all: all are checked first.
    if (! card.mountFileOverItself (card.file ("PODCAST_0003_C.WAV"), true))
        GTEST_SKIP() << "this process may not mount";

    page.page.getList().deletePodcast (page.records()[1]);
    EXPECT_EQ (takeErrorBox(), RecordingsList::deleteError);
    for (const auto& name : threeParts)
        EXPECT_TRUE (card.file (name).existsAsFile()) << name;
    EXPECT_EQ (page.records().size(), 5u);
}

TEST (DeletePodcast, AFailedRemovalShowsTheErrorAndListsWhatIsLeft)
{
    FixtureCard card;
    Page page;

    // The recording's second part cannot go: it is in use (a mount point) though it may be written.
    if (! card.mountFileOverItself (card.file ("PODCAST_0003_B.WAV"), false))
        GTEST_SKIP() << "this process may not mount";

    page.page.getList().deletePodcast (page.records()[1]);

    EXPECT_EQ (takeErrorBox(), RecordingsList::deleteError);
    EXPECT_FALSE (card.file ("PODCAST_0003_A.WAV").exists());
    EXPECT_TRUE (card.file ("PODCAST_0003_C.WAV").exists());
    // The list is the card's again: the parts left over are listed on their own, nothing else is lost.
    const auto& records = page.records();
    ASSERT_EQ (records.size(), 5u);
    EXPECT_EQ (records[1].files, (std::vector<juce::String> { card.file ("PODCAST_0003_B.WAV").getFullPathName(),
                                                               card.file ("PODCAST_0003_C.WAV").getFullPathName() }));
}

// The confirmed row is no longer what the card holds under its files' names (another card in the
// reader, a part replaced): nothing is deleted, the list is read again and the user is told.
TEST (DeletePodcast, AStaleRowDeletesNothingAndTheListIsReadAgain)
{
    struct Case
    {
        const char* what;
        std::function<void (FixtureCard&)> setUp;
        int row;
        std::function<void (FixtureCard&, std::unique_ptr<testsupport::WatchedFifo>&)> change;
        size_t recordingsAfter;
        juce::String newestFile;
    };

    // As long as the recording listed, but of another day.
    fixtures::RecordingSpec otherCards;
    otherCards.year = 2024;
    otherCards.frames = 48000;

    // One second written of three that the header already tells.
    fixtures::RecordingSpec growing;
    growing.year = 2025;
    growing.frames = 48000;
    growing.dataSizeExtra = 2 * 48000 * 6;

    const Case cases[] {
        { "another card with a recording of the same name and length", nullptr, 3,
          [&] (FixtureCard& card, auto&) { card.swapInAnotherCard ("PODCAST_0001.WAV", otherCards); }, 5, "PODCAST_0001.WAV" },
        { "a part replaced by a folder", nullptr, 1,
          [] (FixtureCard& card, auto&)
          {
              ASSERT_TRUE (card.file ("PODCAST_0003_B.WAV").deleteFile());
              ASSERT_TRUE (card.file ("PODCAST_0003_B.WAV").getChildFile ("inside").create());
          }, 6, "PODCAST_0004_B.WAV" },
        { "a part replaced by a FIFO", nullptr, 1,
          [] (FixtureCard& card, auto& fifo)
          {
              ASSERT_TRUE (card.file ("PODCAST_0003_B.WAV").deleteFile());
              fifo = std::make_unique<testsupport::WatchedFifo> (card.file ("PODCAST_0003_B.WAV").getFullPathName().toStdString());
          }, 6, "PODCAST_0004_B.WAV" },
        { "a recording still being copied that grew since it was listed",
          [&] (FixtureCard& card) { card.addRecording ("PODCAST_0009.WAV", growing); }, 0,
          [&] (FixtureCard& card, auto&)
          {
              std::vector<char> rest ((size_t) growing.dataSizeExtra, 0);
              ASSERT_TRUE (card.file ("PODCAST_0009.WAV").appendData (rest.data(), rest.size()));
          }, 6, "PODCAST_0009.WAV" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FixtureCard card;
        if (c.setUp)
            c.setUp (card);
        Page page;
        const auto title = page.row (c.row).getTitleText();
        const auto shown = page.row (c.row).getRecord().files;
        std::unique_ptr<testsupport::WatchedFifo> fifo;
        c.change (card, fifo);

        apptest::AlertAnswerer ok (0);
        page.row (c.row).confirmDelete();
        EXPECT_EQ (ok.message, "Are you sure you want to delete " + title + " ?");
        EXPECT_EQ (takeErrorBox(), recordingChangedMessage);

        for (const auto& file : fixtures::sampleCardFiles())
            EXPECT_TRUE (card.file (file.name).exists()) << file.name;
        for (const auto& path : shown)
            EXPECT_TRUE (juce::File (path).exists()) << path;
        ASSERT_EQ (page.records().size(), c.recordingsAfter);
        EXPECT_EQ (juce::File (page.records()[0].files.front()).getFileName(), c.newestFile);
        EXPECT_EQ (page.row (0).getDetailText(), Row::detailText (page.records()[0]));
        EXPECT_FALSE (fifo != nullptr && fifo->released());
    }
}

TEST (DeletePodcast, TheCalloutsDeleteButtonClosesItAndAsks)
{
    FixtureCard card;
    auto window = std::make_unique<juce::DocumentWindow> ("recordings", juce::Colours::white, 0);
    Page page;
    window->setContentNonOwned (&page.page, true);
    window->addToDesktop();
    window->setVisible (true);

    auto& row = page.row (0);
    const auto now = juce::Time::getCurrentTime();
    row.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f }, {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &row, &row, now, { 20.0f, 20.0f }, now, 1, false));

    juce::CallOutBox* box = nullptr;
    ASSERT_TRUE (apptest::pumpUntil ([&] {
        box = dynamic_cast<juce::CallOutBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        return box != nullptr; }, 2000));
    auto* callout = dynamic_cast<PodcastMenuCallout*> (box->getChildComponent (0));
    ASSERT_NE (callout, nullptr);
    EXPECT_EQ (callout->getNameEditor().getText(), "Podcast 5");

    apptest::AlertAnswerer cancel (1);
    callout->getDeleteButton().triggerClick();
    EXPECT_TRUE (apptest::pumpUntil ([&] { return cancel.message.isNotEmpty(); }, 2000));
    EXPECT_EQ (cancel.message, "Are you sure you want to delete Podcast 5 ?");

    // The call-out has closed and left its row as it was.
    EXPECT_TRUE (apptest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    EXPECT_TRUE (card.file ("PODCAST_0004_B.WAV").existsAsFile());
    window->clearContentComponent();
}

//==============================================================================
// One reply sent twice, after a stray report, or later than the reply wait, among the exchanges
// that follow a deletion: the pages' refresh and the poll's re-read of a console whose content
// changed. After one more poll the model is the console's, and nothing was written to the console
// (the soundboard's refresh writes a bank name only where the model holds none).
TEST (DeletePodcast, OneReplyAstrayAroundItLeavesTheModelTheConsoles)
{

    // Counted from the deletion: the poll's question whether the content changed, the last pad
    // reply of the re-read's first bank, and that bank's name, which the soundboard shows.
    const int faultedReplies[] = { 1, 59, 60 };

    sim::ConsoleSimulator console;

    for (int i = 0; i < 64; ++i)
    {
        sim::ConsoleSimulator::Pad pad;
        pad.red = (std::uint8_t) (i * 3);
        pad.green = (std::uint8_t) (i * 2);
        pad.blue = (std::uint8_t) i;
        pad.style = (std::uint8_t) (i % 4);
        pad.name = "Pad " + std::to_string (i);
        pad.soundSize = (std::uint32_t) (1000 * i);
        pad.checksum = (std::uint32_t) (123 + i);
        pad.channels = 2;
        console.setPad (i, pad);
    }

    const auto nameBanks = [&console]
    {
        for (int bank = 0; bank < 8; ++bank)
            console.setBankName (bank, "Show " + std::to_string (bank));
    };
    nameBanks();

    ASSERT_TRUE (console.plug());
    MixdeckApp::MainWindow window { productName };
    ASSERT_TRUE (apptest::waitForConnection (window.getMainComponent(), true));

    auto& comms = *PodcastComms::getInstance();
    auto& list = window.getMainComponent().getRecordingsPage().getList();

    // The cases start from the model the connection's re-read made.
    ASSERT_TRUE (comms.waitUntilIdle());
    apptest::pumpFor (50);
    const auto writesSent = [&console]
    {
        const auto log = console.commandLog();
        return std::count_if (log.begin(), log.end(), [] (const auto& e) { return ! e.isDataBlock && e.mode() == 0; });
    };

    for (const auto& fault : testsupport::astrayReplies)
    {
        for (int reply : faultedReplies)
        {
            SCOPED_TRACE (std::string (fault.name) + " at reply " + std::to_string (reply));
            // The names a case's failure may have overwritten come back, and the model with them.
            nameBanks();
            comms.requestRefresh();
            comms.pollDevice();
            ASSERT_TRUE (comms.waitUntilIdle());

            FixtureCard card;
            comms.notifyDataChanged();
            ASSERT_TRUE (apptest::pumpUntil ([&] { return list.getRecords().size() == 5; }));
            ASSERT_TRUE (comms.waitUntilIdle());
            apptest::pumpFor (50);

            console.clearCommandLog();
            console.setContentChanged (true);
            console.faultReply (reply, fault.fault);
            list.deletePodcast (list.getRecords().front());
            EXPECT_EQ (list.getRecords().size(), 4u);

            // The faulted reply has gone by, and so has the exchange it raced.
            ASSERT_TRUE (apptest::pumpUntil ([&] { return (int) console.commandLog().size() > reply + 1; }, 20000));
            ASSERT_TRUE (comms.waitUntilIdle());
            apptest::pumpFor (50);

            comms.requestRefresh();
            comms.pollDevice();
            ASSERT_TRUE (comms.waitUntilIdle());
            apptest::pumpFor (50);

            testsupport::expectModelMatchesConsole (comms.getShowData(), console);
            EXPECT_EQ (writesSent(), 0);
        }
    }

    console.unplug();
    EXPECT_TRUE (apptest::waitForConnection (window.getMainComponent(), false));
}
