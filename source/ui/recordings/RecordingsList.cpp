#include "ui/recordings/RecordingsList.h"

#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "files/LastingMessageBox.h"
#include "files/Settings.h"
#include "device/StrictUtf8.h"
#include "platform/FileRemoval.h"
#include "platform/Volumes.h"
#include "ui/lookandfeel/ThemeColours.h"

#include <algorithm>
#include <cstring>
#include <iostream>

const juce::String RecordingsList::deleteError { "Error deleting podcast - is card write protected ?" };

namespace
{
constexpr int watchIntervalMs = 1000;

void appendPart (PodcastRecord& recording, const PodcastRecord& file, const juce::String& path)
{
    const auto start = recording.frames;
    recording.dataBytes += file.dataBytes;
    recording.frames += file.frames;
    recording.seconds += file.seconds;
    recording.readOnly = recording.readOnly || file.readOnly;
    recording.files.push_back (path);
    recording.markers.push_back (file.markers.front());
    recording.fileStartFrames.push_back (start);
    recording.fileFrames.push_back (file.fileFrames.front());
}

// Two records stand for the same recording when their keys and first files agree: the key names it
// in the settings, the first file tells apart recordings that share a start time.
bool sameRecording (const PodcastRecord& a, const PodcastRecord& b)
{
    return a.key == b.key && a.files == b.files;
}

// The order of two paths, the order of their characters: for UTF-8 text (every listed path is) the
// order of their bytes, which the watch compares thousands of times a second without decoding.
int pathOrder (const juce::String& a, const juce::String& b)
{
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8());
}

// Whether the file is as it was when it was looked at last: same name, stamp and volume.
bool unchanged (const RecordingsList::CardFile& now, const RecordingsList::CardFile& before)
{
    return now.path == before.path && now.stamp == before.stamp && now.volumeId == before.volumeId;
}

RecordingsList::FileRead readCardFile (const RecordingsList::CardFile& file)
{
    PodcastRecord record;
    record.colour = 0x00ffffff;
    if (! AudioUtils::readRecordingInfo (file.path, record))
        return std::nullopt;

    record.readOnly = file.readOnly;
    return record;
}
}

RecordingsList::RecordingsList()
{
    setModel (this);
    setHeaderHeight (0);
    setOpaque (true);
    lookAndFeelChanged();
    startTimer (watchIntervalMs);
}

RecordingsList::~RecordingsList()
{
    stopTimer();
}

//==============================================================================
void RecordingsList::findPodcastFiles (std::vector<CardFile>& files)
{
    files.clear();

    for (const auto& volume : platform::mountedVolumes())
    {
        const auto vant = platform::findChildIgnoringCase (volume.root, "VANT");
        const auto podcasts = vant ? platform::findChildIgnoringCase (*vant, "PODCASTS") : std::nullopt;
        if (! podcasts)
            continue;

        for (const auto& found : platform::filesWithExtensionIgnoringCase (*podcasts, ".wav"))
        {
            // The console names its files in ASCII. A path that is not UTF-8 would become the text
            // of another path (the framework decodes its stray bytes as other characters, "/"
            // among them), and the list would read a file that is not on the card under that name.
            const auto path = found.path.string();

            if (! isStrictUtf8 (path.data(), path.size()))
                continue;

            filesFound = true;
            CardFile file;
            file.path = juce::String (path);
            file.stamp = found.stamp;
            file.volumeId = volume.id;
            file.readOnly = volume.readOnly;
            files.push_back (std::move (file));
        }
    }

    // Sorted, then a folder seen through two volumes is listed once: after sorting, duplicates are
    // neighbours and go in one pass. Each folder comes sorted, and so, mostly, do the volumes.
    const auto byPath = [] (const CardFile& a, const CardFile& b) { return pathOrder (a.path, b.path) < 0; };
    if (! std::is_sorted (files.begin(), files.end(), byPath))
        std::sort (files.begin(), files.end(), byPath);
    files.erase (std::unique (files.begin(), files.end(), [] (const CardFile& a, const CardFile& b) { return a.path == b.path; }),
                 files.end());
}

std::vector<PodcastRecord> RecordingsList::readRecordings (const juce::StringArray& paths)
{
    std::vector<CardFile> files;
    std::vector<FileRead> reads;

    for (const auto& path : paths)
    {
        CardFile file;
        file.path = path;
        reads.push_back (readCardFile (file));
        files.push_back (std::move (file));
    }

    return joinRecordings (files, reads);
}

std::vector<PodcastRecord> RecordingsList::joinRecordings (const std::vector<CardFile>& files, const std::vector<FileRead>& reads)
{
    std::vector<PodcastRecord> result;

    // A part joins only the recording of the file just before it, which is always the last one
    // listed: a later part without its predecessor is listed on its own rather than skipped (the
    // part after it would then join whatever recording came before) or lost.
    const PodcastRecord* previous = nullptr;

    for (size_t i = 0; i < files.size(); ++i)
    {
        if (! reads[i])
            continue;

        const auto& file = *reads[i];

        if (previous != nullptr && AudioUtils::continuesRecording (file, *previous))
        {
            appendPart (result.back(), file, files[i].path);
        }
        else
        {
            result.push_back (file);
            result.back().files.push_back (files[i].path);
        }

        previous = &file;
    }

    std::stable_sort (result.begin(), result.end(),
                      [] (const PodcastRecord& a, const PodcastRecord& b) { return a.time > b.time; });

    auto n = (int) result.size();
    for (auto& record : result)
        record.title = "Podcast " + juce::String (n--);

    return result;
}

void RecordingsList::refreshRecordings()
{
    if (filesFound)
        return;

    std::vector<CardFile> scan;
    findPodcastFiles (scan);
    takeScan (std::move (scan));
}

void RecordingsList::takeScan (std::vector<CardFile> scan)
{
    // A file looked at before and unchanged since keeps what reading it gave; only new and changed
    // files are read, so a full card costs its headers once rather than on every change. Both
    // lists are sorted by path, so one pass pairs them.
    std::vector<FileRead> reads;
    reads.reserve (scan.size());
    size_t before = 0;

    for (const auto& file : scan)
    {
        while (before < cardFiles.size() && pathOrder (cardFiles[before].path, file.path) < 0)
            ++before;

        if (before < cardFiles.size() && unchanged (file, cardFiles[before]))
        {
            reads.push_back (std::move (fileReads[before]));

            // A volume remounted read-only keeps its identity and its files.
            if (reads.back())
                reads.back()->readOnly = file.readOnly;
        }
        else
        {
            reads.push_back (readCardFile (file));
        }
    }

    cardFiles = std::move (scan);
    fileReads = std::move (reads);
    records = joinRecordings (cardFiles, fileReads);

    auto* settings = Settings::getInstance();
    settings->addNewPodcasts (records);
    settings->applyPodcastList (records);

    setVisible (! records.empty());
}

void RecordingsList::showListedRecords()
{
    Settings::getInstance()->applyPodcastList (records);
    updateContent();
    repaint();
}

void RecordingsList::rebuildFromCard()
{
    filesFound = false;
    refreshRecordings();
    showListedRecords();
}

//==============================================================================
void RecordingsList::timerCallback()
{
    std::vector<CardFile> now;
    findPodcastFiles (now);

    // Both lists are sorted alike and free of duplicates, so one pass over the two finds what went,
    // what came and what changed under its name (another card at the same place, a file still being
    // written): the watch costs a look at each file, never a read, while nothing changes.
    std::vector<size_t> added;
    bool changed = false;

    for (size_t before = 0, after = 0; before < cardFiles.size() || after < now.size();)
    {
        const auto order = before == cardFiles.size() ? 1
                         : after == now.size()        ? -1
                                                      : pathOrder (cardFiles[before].path, now[after].path);

        if (order == 0)
        {
            changed = changed || ! unchanged (now[after], cardFiles[before]);
            ++before;
            ++after;
            continue;
        }

        changed = true;

        if (order < 0)
            std::cout << "Deleted: " << cardFiles[before++].path << std::endl;
        else
            added.push_back (after++);
    }

    for (const auto index : added)
        std::cout << "Added: " << now[index].path << std::endl;

    if (changed)
    {
        takeScan (std::move (now));
        showListedRecords();
    }
}

void RecordingsList::mountedVolumeListChanged()
{
    juce::Logger::writeToLog (" !!!!!!!!!!!!!!!!!!!!!!!!! MOUNTED/UNMOUNTED NOTIFICATION !!!!!!!!!!!!!!!!!!!!!!!!!");

    // While a long console operation runs (or no console is there) the one-second watch alone
    // follows the card: it sees a volume that changed as well as its files.
    auto* comms = PodcastComms::getInstanceWithoutCreating();
    if (comms == nullptr || ! comms->isPolling())
    {
        juce::Logger::writeToLog ("************************** IGNORED ***************************");
        return;
    }

    rebuildFromCard();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

bool RecordingsList::confirmStillOnCard (const PodcastRecord& record)
{
    if (AudioUtils::isStillRecording (record))
        return true;

    // The card changed under the list without its stamps telling (or before the watch looked):
    // every file is read again.
    cardFiles.clear();
    fileReads.clear();
    rebuildFromCard();
    LastingMessageBox::show (recordingChangedMessage);
    return false;
}

//==============================================================================
void RecordingsList::deletePodcast (const PodcastRecord& record)
{
    // The user confirmed the recording the row showed; another in its files' place stays.
    if (! confirmStillOnCard (record))
        return;

    // The pages hear of the change once the deletion below is done and the message loop runs.
    if (auto* comms = PodcastComms::getInstance())
        comms->notifyDataChanged();

    std::vector<std::filesystem::path> files;
    for (const auto& path : record.files)
        files.emplace_back (path.toStdString());

    // Every file is checked before any goes, so a write-protected card loses nothing; then each
    // removal is checked, the first failure stops the rest, and a recording that is half gone is
    // shown as the card now holds it.
    bool removed = std::all_of (files.begin(), files.end(), [] (const auto& f) { return platform::canRemove (f); });

    for (size_t i = 0; removed && i < files.size(); ++i)
        removed = platform::removeFileOrFolder (files[i]);

    if (! removed)
    {
        LastingMessageBox::show (deleteError);
        rebuildFromCard();
        return;
    }

    records.erase (std::remove_if (records.begin(), records.end(),
                                   [&] (const PodcastRecord& r) { return sameRecording (r, record); }),
                   records.end());
    updateContent();
    setVisible (! records.empty());
    repaint();
}

const PodcastRecord* RecordingsList::findRecord (const PodcastRecord& record) const
{
    for (const auto& r : records)
        if (sameRecording (r, record))
            return &r;
    return nullptr;
}

PodcastRecord* RecordingsList::findListed (const PodcastRecord& record)
{
    return const_cast<PodcastRecord*> (findRecord (record));
}

void RecordingsList::setRecordTitle (const PodcastRecord& record, const juce::String& title)
{
    if (auto* listed = findListed (record))
    {
        listed->title = title;
        Settings::getInstance()->storePodcastList (records);
        updateContent();
    }
}

void RecordingsList::setRecordColour (const PodcastRecord& record, juce::uint32 colour)
{
    if (auto* listed = findListed (record))
    {
        listed->colour = colour;
        Settings::getInstance()->storePodcastList (records);
        updateContent();
    }
}

//==============================================================================
int RecordingsList::getNumRows()
{
    return (int) records.size();
}

juce::Component* RecordingsList::refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing)
{
    // Slots past the last record stay empty, so no row keeps showing a recording that is gone.
    if (rowNumber < 0 || rowNumber >= (int) records.size())
    {
        delete existing;
        return nullptr;
    }

    auto* row = dynamic_cast<RowComponent*> (existing);
    if (row == nullptr)
    {
        delete existing;
        row = new RowComponent (rowNumber, *this);
    }

    row->setRowIndex (rowNumber, isRowSelected);
    row->describeRecording (records[(size_t) rowNumber]);
    return row;
}

void RecordingsList::paint (juce::Graphics& g)
{
    g.fillAll (isDarkMode() ? juce::Colour (0xff282828) : juce::Colours::white);
}

void RecordingsList::resized()
{
    TableListBox::resized();
    // Eight rows fill the list.
    setRowHeight (std::max (getHeight() / 8, 1));
}

void RecordingsList::lookAndFeelChanged()
{
    TableListBox::lookAndFeelChanged();
    setColour (juce::ListBox::backgroundColourId, isDarkMode() ? juce::Colour (0xff282828) : juce::Colours::white);
}
