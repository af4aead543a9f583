#pragma once

#include "device/PodcastComms.h"
#include "ui/recordings/RecordingsList.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Podcasts" page: the list of the card's recordings, or, while there is none, a message on
    how to reach the card with a picture of one. */
class RecordingsPage : public juce::Component,
                       public PodcastComms::Listener
{
public:
    RecordingsPage();
    ~RecordingsPage() override;

    void deviceDataChanged (bool connected) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    RecordingsList& getList() noexcept { return list; }

private:
    RecordingsList list;
    std::unique_ptr<juce::Drawable> picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingsPage)
};
