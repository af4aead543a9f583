#include "ui/recordings/RecordingsList.h"

#include "device/PodcastComms.h"
#include "files/Constants.h"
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

// The ICRD bytes up to the minute: the parts of one recording share them.
constexpr size_t startMinuteBytes = 16;

bool onReadOnlyVolume (const juce::String& path, const std::vector<platform::Volume>& volumes)
{
    for (const auto& volume : volumes)
        if (path.startsWith (juce::String (volume.root.string()).trimCharactersAtEnd ("/") + "/"))
            return volume.readOnly;
    return false;
}

// A file that carries on the recording of the file before it: the same start minute, the same
// sample format, and the next part letter.
bool continues (const PodcastRecord& file, const PodcastRecord& before)
{
    return std::memcmp (file.created.data(), before.created.data(), startMinuteBytes) == 0
           && file.channels == before.channels && file.formatTag == before.formatTag
           && file.bitsPerSample == before.bitsPerSample && file.part == before.part + 1;
}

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
void RecordingsList::findPodcastFiles (juce::StringArray& paths)
{
    paths.clear();

    for (const auto& volume : platform::mountedVolumes())
    {
        const auto vant = platform::findChildIgnoringCase (volume.root, "VANT");
        const auto podcasts = vant ? platform::findChildIgnoringCase (*vant, "PODCASTS") : std::nullopt;
        if (! podcasts)
            continue;

        for (const auto& file : platform::filesWithExtensionIgnoringCase (*podcasts, ".wav"))
        {
            // The console names its files in ASCII. A path that is not UTF-8 would become the text
            // of another path (the framework decodes its stray bytes as other characters, "/"
            // among them), and the list would read a file that is not on the card under that name.
            const auto path = file.string();

            if (! isStrictUtf8 (path.data(), path.size()))
                continue;

            filesFound = true;
            paths.add (juce::String (path));
        }
    }

    // Sorted, then a folder seen through two volumes is listed once: after sorting, duplicates are
    // neighbours and go in one pass (the framework's removeDuplicates compares every pair).
    paths.sort (false);
    paths.removeRange ((int) (std::unique (paths.begin(), paths.end()) - paths.begin()), paths.size());
}

std::vector<PodcastRecord> RecordingsList::readRecordings (const juce::StringArray& paths)
{
    const auto volumes = platform::mountedVolumes();
    std::vector<PodcastRecord> result;

    // A part joins only the recording of the file just before it, which is always the last one
    // listed: a later part without its predecessor is listed on its own rather than skipped (the
    // part after it would then join whatever recording came before) or lost.
    PodcastRecord previous;

    for (const auto& path : paths)
    {
        PodcastRecord file;
        file.colour = 0x00ffffff;
        if (! AudioUtils::readRecordingInfo (path, file))
            continue;

        file.readOnly = onReadOnlyVolume (path, volumes);

        if (! result.empty() && continues (file, previous))
        {
            appendPart (result.back(), file, path);
        }
        else
        {
            result.push_back (file);
            result.back().files.push_back (path);
        }

        previous = std::move (file);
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

    records.clear();
    findPodcastFiles (recordingPaths);
    records = readRecordings (recordingPaths);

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
    juce::StringArray now;
    findPodcastFiles (now);

    // Both lists are sorted alike and free of duplicates, so one pass over the two finds what went
    // and what came: the watch costs as much as the scan, however many recordings the card holds.
    std::vector<int> added;
    bool changed = false;

    for (int before = 0, after = 0; before < recordingPaths.size() || after < now.size();)
    {
        const auto order = before == recordingPaths.size() ? 1
                         : after == now.size()             ? -1
                                                           : recordingPaths[before].compare (now[after]);

        if (order == 0)
        {
            ++before;
            ++after;
            continue;
        }

        changed = true;

        if (order < 0)
            std::cout << "Deleted: " << recordingPaths[before++] << std::endl;
        else
            added.push_back (after++);
    }

    for (const auto index : added)
        std::cout << "Added: " << now[index] << std::endl;

    if (changed)
    {
        recordingPaths = now;
        rebuildFromCard();
    }
}

void RecordingsList::mountedVolumeListChanged()
{
    juce::Logger::writeToLog (" !!!!!!!!!!!!!!!!!!!!!!!!! MOUNTED/UNMOUNTED NOTIFICATION !!!!!!!!!!!!!!!!!!!!!!!!!");

    // While a long console operation runs (or no console is there) the one-second watch alone
    // follows the card.
    auto* comms = PodcastComms::getInstanceWithoutCreating();
    if (comms == nullptr || ! comms->isPolling())
    {
        juce::Logger::writeToLog ("************************** IGNORED ***************************");
        return;
    }

    rebuildFromCard();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

//==============================================================================
void RecordingsList::deletePodcast (const PodcastRecord& record)
{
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
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, productName, deleteError, "OK");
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
