#pragma once

#include "device/DeviceManagerListener.h"
#include "device/PollingTarget.h"
#include "ui/lookandfeel/VantLookAndFeel.h"
#include "ui/main/MenuBar.h"
#include "ui/recordings/RecordingsPage.h"
#include "ui/soundboard/SoundboardPage.h"
#include "ui/widgets/SegmentedControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The content of the main window: the logo, the page selector ("Sounds", "Podcasts") and the two
    pages. It is also where the user interface meets the console: it hears of connections from
    DeviceManager, runs the 250 ms poll, warns about old console firmware, sets the console clock
    and follows the desktop's dark mode while the console is polled. */
class MainComponent : public juce::Component,
                      public SegmentedControl::Listener,
                      public DeviceManagerListener,
                      public PollingTarget,
                      private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 250;

    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void segmentChanged (SegmentedControl*, int newIndex) override;
    void deviceConnectionChanged (juce::String deviceName, bool isConnected) override;

    /** Starts (while connected) or stops the console poll. Runs on the message thread and, for
        the pause and resume jobs of long operations, on the job thread. */
    void setPolling (bool on) override;
    bool isPolling() const override;

    void setTooltipsEnabled (bool on);
    /** The size that the setting "Small Window Mode" asks for: 280 x 620 when on, else 320 x 790. */
    static juce::Rectangle<int> sizeForSettings();
    /** Takes that size; the window follows. */
    void applyWindowSize();
    /** A new look and feel for the current theme, and the logo redrawn in it. */
    void applyColourScheme();

    MenuBar& getMenuBar() noexcept { return menuBar; }
    bool isConnected() const noexcept { return connected; }

    SoundboardPage& getSoundboardPage() noexcept { return soundboardPage; }
    RecordingsPage& getRecordingsPage() noexcept { return recordingsPage; }
    SegmentedControl& getPageSelector() noexcept { return pageSelector; }
    juce::Component& getLogoButton() noexcept { return logoButton; }
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    static const juce::String firmwareWarning;

private:
    void timerCallback() override;
    void updateLogo();
    void warnIfFirmwareIsOld();
    void fadePage (juce::Component& page, bool show);

    RecordingsPage recordingsPage;
    SoundboardPage soundboardPage;
    SegmentedControl pageSelector { "test" };
    std::unique_ptr<VantLookAndFeel> lookAndFeel;
    juce::ComponentAnimator animator;
    int shownPage = 0;
    juce::DrawableButton logoButton { {}, juce::DrawableButton::ImageFitted };
    MenuBar menuBar { *this };
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    // Shared with the job thread, which pauses and resumes the poll; the timer's own running state
    // is not safe to read from another thread.
    std::atomic<bool> connected { false };
    std::atomic<bool> polling { false };
    // One setPolling at a time: a resume job and an unplug arriving together must not leave the
    // timer running after the disconnection stopped it.
    std::mutex pollingLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
