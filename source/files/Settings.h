#pragma once

// The companion application's store of user choices: one properties file, saved at every change.

#include "files/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

struct PodcastRecord;

class Settings : private juce::DeletedAtShutdown
{
public:
    /** The application reaches its one instance through getInstance(). */
    Settings();
    ~Settings() override;

    /** Title property of a known-recording entry. */
    const juce::Identifier FileDesc { "FileDesc" };
    const juce::Identifier FileDateStamp { "FileDateStamp" };
    /** Colour property of a known-recording entry. */
    const juce::Identifier Colour { "Colour" };

    /** Whether the console clock is set on connection ("SyncTime", default true). */
    bool getSyncTime();
    /** "Use Tooltips", default true. */
    bool getUseTooltips();
    /** "Small Window Mode", default false. */
    bool getSmallWindowMode();

    /** The user settings file ($XDG_CONFIG_HOME, else ~/.config, then "Vant/HALVEX PRO.settings");
        keys without their own accessor are read and written through it. */
    SettingsFile& getUserSettings();

    /** Remembers the folder the save choosers start in; anything but an existing folder is ignored. */
    void setLastSavePosition (const juce::File& folder);
    /** Remembers the folder the load choosers start in; anything but an existing folder is ignored. */
    void setLastLoadPosition (const juce::File& folder);
    /** The remembered save folder while it still exists, else the user's documents folder. */
    juce::File getLastSavePosition();
    /** The remembered load folder while it still exists, else the user's documents folder. */
    juce::File getLastLoadPosition();

    //==============================================================================
    // The known recordings: the XML text of an "HVXData" tree under "Podcasts", one child per
    // recording ever seen, named "T" + its key, holding its title and colour.

    /** Stores the titles and colours of records, adding the recordings not yet known. */
    void storePodcastList (const std::vector<PodcastRecord>& records);
    /** Adds the recordings not yet known, numbering their titles on from the highest stored
        "Podcast n"; known entries stay as they are. */
    void addNewPodcasts (const std::vector<PodcastRecord>& records);
    /** Gives each record the stored title and colour of its entry. */
    void applyPodcastList (std::vector<PodcastRecord>& records);

    /** The list text with records merged in; "" when there is nothing to store. */
    juce::String createPodcastListXml (const std::vector<PodcastRecord>& records, bool overwrite);
    /** The stored list as read from the file now; invalid when missing, unreadable or empty. */
    juce::ValueTree loadPodcastListTree();

    /** The entry name of a recording's key. */
    static juce::Identifier podcastListId (const juce::String& key);

    JUCE_DECLARE_SINGLETON (Settings, true)

private:
    /** The user settings, opened on first use; null again once closed. */
    std::unique_ptr<SettingsFile> userSettings;
    /** The settings file as read when it was found safe, until the user settings take its values;
        null for none. */
    std::unique_ptr<juce::XmlElement> safeXml;
    /** Set when the settings file was refused and could not be moved: this run neither reads nor
        writes it, and keeps its settings in memory. */
    bool unsafeFileKept = false;

    /** Reads the settings file, as a plain file only, into safeXml. One that is not safe XML
        text, holds a value that is not, or is no plain file that can be read (a FIFO, a device
        node, a folder) is moved out of the way (to the same name + ".refused", or the first free
        ".refused-2" ...); when it cannot be moved, unsafeFileKept is set. */
    void setAsideUnsafeFile();

    void storeFolder (const juce::String& key, const juce::File& folder);
    juce::File storedFolder (const juce::String& key);
    void storePodcastListXml (const juce::String& xml);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
