#pragma once

#include "files/PodcastRecord.h"
#include "platform/Volumes.h"
#include "ui/recordings/MountedVolumeListChangeDetector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <vector>

/** The recordings found on the card, newest first, one row each. The list scans every mounted
    volume for the card's podcast folder, joins the parts of a recording, keeps titles and colours
    in the settings, follows the card's files once a second and volume changes as they happen, and
    deletes a recording's files on request, once they are seen to still hold it. */
class RecordingsList : public juce::TableListBox,
                       public juce::TableListBoxModel,
                       public juce::ChangeBroadcaster,
                       public MountedVolumeListChangeDetector,
                       private juce::Timer
{
public:
    class RowComponent;

    /** A file of the card as a scan found it, without reading it. */
    struct CardFile
    {
        juce::String path;
        platform::FileStamp stamp;
        std::string volumeId;
        bool readOnly = false;   // the file's volume is read-only
    };

    /** What reading a file gave: its record when it is a recording. */
    using FileRead = std::optional<PodcastRecord>;

    RecordingsList();
    ~RecordingsList() override;

    /** Rebuilds the records from a new scan, unless the last scan found files and nothing asked
        for a rescan since. */
    void refreshRecordings();

    /** Gives the records their stored titles and colours and shows them. */
    void showListedRecords();

    /** Collects the card's recording files of every volume, sorted by path and without duplicates;
        they are not read. */
    void findPodcastFiles (std::vector<CardFile>& files);

    /** The volume watch (every second): prints added and removed files, and follows them and any
        file or volume that changed under the same name. Only what changed is read again. */
    void timerCallback() override;

    void mountedVolumeListChanged() override;

    /** Removes every file of the recording, after checking that they still hold it and that all
        of them can go. */
    void deletePodcast (const PodcastRecord& record);

    /** Whether record's files still hold the recording it describes. When not, the list is read
        again from the card, the user is told (recordingChangedMessage), and false is returned. */
    bool confirmStillOnCard (const PodcastRecord& record);

    const std::vector<PodcastRecord>& getRecords() const noexcept { return records; }

    /** The listed record of the same recording as record, or nullptr when it is gone. */
    const PodcastRecord* findRecord (const PodcastRecord& record) const;

    /** Renames and recolours the listed recording of record and stores the list. */
    void setRecordTitle (const PodcastRecord& record, const juce::String& title);
    void setRecordColour (const PodcastRecord& record, juce::uint32 colour);

    /** The records of the files, parts joined onto the recording they continue, newest first and
        titled "Podcast n" counting down to 1, as the list makes them of a card's files; none is
        read-only (the list takes that from the files' volume). */
    static std::vector<PodcastRecord> readRecordings (const juce::StringArray& paths);

    /** The message shown when files of a recording cannot be deleted. */
    static const juce::String deleteError;


    //==============================================================================
    int getNumRows() override;
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    PodcastRecord* findListed (const PodcastRecord& record);
    void rebuildFromCard();
    void takeScan (std::vector<CardFile> scan);
    static std::vector<PodcastRecord> joinRecordings (const std::vector<CardFile>& files, const std::vector<FileRead>& reads);

    bool filesFound = false;
    std::vector<PodcastRecord> records;
    std::vector<CardFile> cardFiles;   // the last scan
    std::vector<FileRead> fileReads;   // what reading each of cardFiles gave

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingsList)
};

/** One row of the list: title, description and date of a recording, with its colour strip. A
    click opens the recording's call-out. */
class RecordingsList::RowComponent : public juce::Component
{
public:
    RowComponent (int rowIndex, RecordingsList& owner);

    /** Shows a copy of record. */
    void describeRecording (const PodcastRecord& record);

    /** "Stereo,  1h 2m 5s , 3 Markers " and the like. */
    static juce::String detailText (const PodcastRecord& record);

    /** Exports the recording through the console service's export flow. */
    void downloadRecording();
    /** Asks, and deletes the recording when the user agrees. */
    void confirmDelete();

    void setRowIndex (int index, bool isSelected) noexcept { rowIndex = index; selected = isSelected; }
    void setHighlighted (bool on);

    const PodcastRecord& getRecord() const noexcept { return record; }
    juce::String getTitleText() const { return title.getText(); }
    juce::String getDetailText() const { return detail.getText(); }
    juce::String getDateText() const { return date.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

private:
    void updateTextColour();

    PodcastRecord record;
    int rowIndex = 0;
    bool selected = false;
    bool highlighted = false;
    juce::Label title, detail, date;
    juce::uint32 colour = 0x00ffffff;
    juce::Component::SafePointer<RecordingsList> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowComponent)
};
