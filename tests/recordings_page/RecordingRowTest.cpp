/*
 * Drives single rows of the recordings list: the call-out that renames, colours and deletes a
 * recording, and the export that a row starts. Each test builds a FixtureCard and opens a page
 * through openPage, then picks rows by index in the sample card's newest-first order, where row 3
 * is PODCAST_0001.WAV and row 4 the locked volume's recording. Renames are checked in the live row
 * and again after a fresh scan reads the stored settings. The export tests work through the
 * framework's own file chooser, found as the first modal component and answered with WhenThen.
 */
#include "AlertAnswers.h"
#include "FixtureCard.h"

#include "files/Constants.h"
#include "files/Settings.h"
#include "support/ProgressWindowActions.h"
#include "ui/recordings/PodcastMenuCallout.h"
#include "ui/recordings/RecordingsPage.h"
#include "ui/utils/ColourPalettes.h"

#include <gtest/gtest.h>

namespace
{
using Row = RecordingsList::RowComponent;

Row& rowOf (RecordingsList& list, int index)
{
    // The dynamic_cast confirms that the component the list shows at index is a RowComponent.
    auto* row = dynamic_cast<Row*> (list.getComponentForRowNumber (index));
    EXPECT_NE (row, nullptr);
    return *row;
}

std::unique_ptr<RecordingsPage> openPage()
{
    auto page = std::make_unique<RecordingsPage>();
    page->setSize (312, 624);
    // Runs the first scan, so the list already has its rows when the page is returned.
    page->deviceDataChanged (false);
    return page;
}

juce::FileChooserDialogBox* openChooser()
{
    // Only the first modal component is examined; the result is null when nothing is modal or that
    // component is of another kind, and WhenThen's condition relies on this.
    return dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches)
{
    // Depth-first over the whole component tree, returning the first match in child order, or null
    // if nothing matches.
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
            return found;

        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }

    return nullptr;
}

// Types a name into the open chooser and presses "Save".
void saveAs (const juce::String& name)
{
    auto& dialog = *openChooser();
    // The first text editor in the dialog is taken to be the file name field.
    findChild<juce::TextEditor> (dialog, [] (auto&) { return true; })->setText (name, true);
    findChild<juce::TextButton> (dialog, [] (auto& b) { return b.getButtonText() == "Save"; })->triggerClick();
}

// The settings file as a restarted program reads it (each scan also reads the list from the file).
juce::String settingsFileText()
{
    // Reads the file on disk rather than the in-memory settings, so a value kept only in memory
    // fails these checks.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
        .getChildFile ("Vant/HALVEX PRO.settings").loadFileAsString();
}
}

TEST (RecordingCallout, RenameAndColourAreStoredAndComeBackOnTheNextScan)
{
    FixtureCard card;
    const auto swatch = paletteColour (uiSwatchPalette, 5);
    juce::String renamedKey;

    {
        auto page = openPage();
        auto& row = rowOf (page->getList(), 2);
        // The key is kept because the page is destroyed at the end of this block; the renamed
        // recording is found again by key, not by position.
        renamedKey = row.getRecord().key;

        PodcastMenuCallout callout (row, row.getTitleText());
        callout.getNameEditor().setText ("Interview", juce::sendNotificationSync);
        callout.getColourPicker().setSelectedColour (swatch);
        // The listener callback is invoked directly, so the colour reaches the row without waiting
        // for a change message.
        callout.changeListenerCallback (&callout.getColourPicker());

        EXPECT_EQ (row.getTitleText(), "Interview");
        // The colour strip at the left edge shows at once.
        const auto image = row.createComponentSnapshot (row.getLocalBounds());
        // x = 3 lies in the colour strip and x = 12 lies beyond it, both sampled at half the row's
        // height.
        EXPECT_EQ (image.getPixelAt (3, row.getHeight() / 2).getARGB(), swatch.getARGB());
        EXPECT_NE (image.getPixelAt (12, row.getHeight() / 2).getARGB(), swatch.getARGB());
    }

    // Checked once the page and call-out are gone: the file must hold the title and the colour's
    // ARGB as hexadecimal text.
    EXPECT_TRUE (settingsFileText().contains ("Interview")) << settingsFileText();
    EXPECT_TRUE (settingsFileText().contains (juce::String::toHexString (swatch.getARGB()))) << settingsFileText();
    auto page = openPage();
    const auto& records = page->getList().getRecords();
    const auto renamed = std::find_if (records.begin(), records.end(), [&] (const PodcastRecord& r) { return r.key == renamedKey; });
    ASSERT_NE (renamed, records.end());
    EXPECT_EQ (renamed->title, "Interview");
    EXPECT_EQ (renamed->colour, swatch.getARGB());
    EXPECT_EQ (rowOf (page->getList(), (int) (renamed - records.begin())).getTitleText(), "Interview");

    // The others keep their numbered titles and have no colour.
    EXPECT_EQ (records[0].title, "Podcast 5");
    // Transparent white (alpha 0) marks a recording with no colour chosen.
    EXPECT_EQ (records[0].colour, 0x00ffffffu);
    const auto image = rowOf (page->getList(), 0).createComponentSnapshot ({ 0, 0, 10, 10 });
    EXPECT_NE (image.getPixelAt (3, 5).getARGB(), swatch.getARGB());
}

TEST (RecordingCallout, AnEmptyNameIsKept)
{
    FixtureCard card;
    auto page = openPage();
    auto& row = rowOf (page->getList(), 0);
    PodcastMenuCallout callout (row, row.getTitleText());
    callout.getNameEditor().setText ({}, juce::sendNotificationSync);

    // An empty title stays empty, both in the list and after a new page rescans, rather than
    // falling back to a numbered title.
    EXPECT_EQ (page->getList().getRecords()[0].title, "");
    auto again = openPage();
    EXPECT_EQ (again->getList().getRecords()[0].title, "");
}

TEST (RecordingCallout, DeleteIsOfferedOnlyOnAWritableVolume)
{
    FixtureCard card;
    // Locked only by permissions, the second volume is not reported as read-only, so the test has
    // nothing to compare.
    if (! card.isReadOnlyVolume())
        GTEST_SKIP() << "a read-only volume needs a read-only mount";

    auto page = openPage();
    auto& list = page->getList();
    // Row 0 lies on the writable card, and row 4 is LOCKED.wav on the second volume.
    PodcastMenuCallout writable (rowOf (list, 0), "Podcast 5");
    PodcastMenuCallout readOnly (rowOf (list, 4), "Podcast 1");
    EXPECT_TRUE (writable.getDeleteButton().isEnabled());
    EXPECT_FALSE (readOnly.getDeleteButton().isEnabled());
}

TEST (RecordingCallout, ARenameAfterTheListWasRebuiltReachesTheSameRecording)
{
    FixtureCard card;
    auto page = openPage();
    auto& list = page->getList();
    auto& row = rowOf (list, 1);
    const auto key = row.getRecord().key;
    PodcastMenuCallout callout (row, row.getTitleText());

    // A newer recording arrives while the call-out is open: every row moves down by one.
    fixtures::RecordingSpec newest;
    newest.year = 2025;
    card.addRecording ("PODCAST_0009.WAV", newest);
    // Runs one watch tick at once: the 2025 recording goes to the top, moving the call-out's
    // recording from index 1 to 2.
    list.timerCallback();
    ASSERT_EQ (list.getRecords().size(), 6u);

    callout.getNameEditor().setText ("Moved", juce::sendNotificationSync);
    // Each record must carry the new title exactly when its key is the one captured before the
    // rebuild.
    for (const auto& r : list.getRecords())
        EXPECT_EQ (r.title == "Moved", r.key == key) << r.key;
}

// The export starts only from files that still hold the recording the row shows: checked when the
// user asks, and again once a name is chosen (the card can change while the chooser is open). The
// tests drive the framework's own chooser; one that opened where it should not is closed at once.
TEST (RecordingExportFromRow, AStaleRowIsNotExportedAndTheListIsReadAgain)
{
    // The tests find and drive the framework's built-in chooser through the modal manager; a
    // platform dialog would not be found there.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop has a chooser of its own";

    FixtureCard card;
    auto page = openPage();
    auto& list = page->getList();
    // The swapped card's PODCAST_0001.WAV is newer and 3 s long, while row 3 still shows the 1 s
    // recording from 2021 scanned before.
    card.swapInAnotherCard ("PODCAST_0001.WAV", FixtureCard::otherFirstRecording());

    // Should a chooser open, it is cancelled at once so the test cannot hang; fired records
    // whether it opened.
    testsupport::WhenThen chooser ([] { return openChooser() != nullptr; },
                                   [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
    rowOf (list, 3).downloadRecording();

    EXPECT_FALSE (chooser.fired);
    EXPECT_EQ (cardtest::takeErrorBox(), recordingChangedMessage);
    // The refusal also rescans: the new file now heads the list with 3 seconds.
    ASSERT_EQ (list.getRecords().size(), 5u);
    EXPECT_EQ (juce::File (list.getRecords()[0].files.front()).getFileName(), "PODCAST_0001.WAV");
    EXPECT_EQ (rowOf (list, 0).getDetailText(), "Stereo,  3s");
}

TEST (RecordingExportFromRow, ACardSwappedWhileTheChooserIsOpenIsNotExported)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop has a chooser of its own";

    // One body serves both runs. Unchanged, the export writes Show.wav; swapped between opening
    // the chooser and saving, nothing is written.
    for (const bool swap : { false, true })
    {
        SCOPED_TRACE (swap ? "swapped" : "unchanged");
        FixtureCard card;
        TempFolder destination;
        // Points the chooser at the empty destination, so the typed name lands there.
        Settings::getInstance()->setLastSavePosition (destination.get());
        auto page = openPage();

        testsupport::WhenThen chosen ([] { return openChooser() != nullptr; }, [&]
        {
            if (swap)
                card.swapInAnotherCard ("PODCAST_0001.WAV", FixtureCard::otherFirstRecording());
            saveAs ("Show");
        });
        rowOf (page->getList(), 3).downloadRecording();

        EXPECT_TRUE (chosen.fired);
        EXPECT_EQ (cardtest::takeErrorBox(), swap ? recordingChangedMessage : juce::String());
        EXPECT_EQ (destination["Show.wav"].existsAsFile(), ! swap);
        // Counting every child also catches any file, of whatever name, that a refused export
        // might leave behind.
        EXPECT_EQ (destination.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), swap ? 0 : 1);
    }

    // As the main component does when it goes.
    ProgressComponent::deleteSharedWindow();
}
