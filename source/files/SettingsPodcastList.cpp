// The list of known recordings kept in the settings: their titles and colours by key.

#include "files/PodcastRecord.h"
#include "files/Settings.h"

#include <algorithm>
#include <vector>

namespace
{
const juce::String podcastsKey { "Podcasts" };
const juce::Identifier podcastListType { "HVXData" };

// The number at the end of text ("Podcast 12" gives 12), or 0.
int trailingNumber (const juce::String& text)
{
    return text.getTrailingIntValue();
}
}

juce::Identifier Settings::podcastListId (const juce::String& key)
{
    // The reader keeps keys to characters an XML name may hold once these four are replaced.
    return juce::Identifier ("T" + key.replaceCharacters (" ,:/", "____"));
}

juce::ValueTree Settings::loadPodcastListTree()
{
    // Closing the file saves what is pending and makes the next access read the file again, so it
    // is looked at again first. Settings kept in memory only have nothing to read again.
    if (! unsafeFileKept)
    {
        userSettings.reset();
        setAsideUnsafeFile();
    }

    const auto text = getUserSettings().getValue (podcastsKey, {});
    if (auto xml = juce::parseXML (text))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        if (tree.isValid() && tree.getNumChildren() > 0)
            return tree;
    }
    return {};
}

juce::String Settings::createPodcastListXml (const std::vector<PodcastRecord>& records, bool overwrite)
{
    auto stored = loadPodcastListTree();
    auto tree = stored.isValid() ? stored : juce::ValueTree (podcastListType);

    int highest = 0;
    std::vector<juce::Identifier> added;

    for (const auto& record : records)
    {
        const auto id = podcastListId (record.key);
        auto entry = stored.getChildWithName (id);

        if (! entry.isValid())
        {
            juce::ValueTree child (id);
            child.setProperty (Colour, juce::String::toHexString (record.colour), nullptr);
            child.setProperty (FileDesc, record.title, nullptr);
            tree.appendChild (child, nullptr);
            added.push_back (id);
        }
        else if (overwrite)
        {
            entry.setProperty (Colour, juce::String::toHexString (record.colour), nullptr);
            entry.setProperty (FileDesc, record.title, nullptr);
        }
        else
        {
            const auto title = entry[FileDesc].toString();
            if (title.startsWith ("Podcast"))
                highest = std::max (highest, trailingNumber (title));
        }
    }

    // Records come newest first, so the oldest new recording takes the next free number. A list
    // stored for the first time keeps the titles the records brought.
    int n = highest + 1;
    for (auto it = added.rbegin(); it != added.rend(); ++it)
    {
        auto entry = stored.getChildWithName (*it);
        if (entry.isValid())
            entry.setProperty (FileDesc, "Podcast " + juce::String (n++), nullptr);
    }

    if (! tree.isValid())
        return {};

    if (auto xml = tree.createXml())
        return xml->toString();
    return {};
}

void Settings::storePodcastList (const std::vector<PodcastRecord>& records)
{
    storePodcastListXml (createPodcastListXml (records, true));
}

void Settings::addNewPodcasts (const std::vector<PodcastRecord>& records)
{
    storePodcastListXml (createPodcastListXml (records, false));
}

void Settings::storePodcastListXml (const juce::String& xml)
{
    if (xml.isNotEmpty())
        getUserSettings().setValue (podcastsKey, xml);
}

void Settings::applyPodcastList (std::vector<PodcastRecord>& records)
{
    const auto stored = loadPodcastListTree();
    if (! stored.isValid())
        return;

    // Each record's name is made once: a card of thousands of recordings would otherwise make one
    // for every pair of record and stored entry.
    std::vector<juce::Identifier> ids;
    ids.reserve (records.size());
    for (const auto& record : records)
        ids.push_back (podcastListId (record.key));

    for (const auto& child : stored)
    {
        const auto found = std::find (ids.begin(), ids.end(), child.getType());
        if (found != ids.end())
        {
            auto& record = records[(size_t) (found - ids.begin())];
            record.title = child[FileDesc].toString();
            record.colour = (juce::uint32) child[Colour].toString().getHexValue32();
        }
    }
}
