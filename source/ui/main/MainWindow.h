#pragma once

#include "ui/main/MainComponent.h"
#include "ui/main/MixdeckApp.h"

#include "platform/WorkAreaFit.h"

/** The one top-level window: native title bar with minimise and close, not resizable, sized by
    its content plus the 24-pixel menu bar. Its position is kept in the setting "WinPos". */
class MixdeckApp::MainWindow : public juce::DocumentWindow
{
public:
    static constexpr int menuBarHeight = 24;

    explicit MainWindow (const juce::String& title);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void resized() override;
    void moved() override;

    MainComponent& getMainComponent() noexcept { return *mainComponent; }

    /** Whether a stored window state fits the window as it is now: four coordinates whose width
        and height are those of the content with the menu bar. */
    static bool isUsableWindowState (const juce::String& state, int contentWidth, int contentHeight);

private:
    /** Whether the window has the content's own size with the menu bar. */
    bool hasOwnSize();
    void takeBackGivenSize();
    /** Tells the window manager that the window has its present size, its own, and no other: it
        then neither offers maximise nor gives the window another size. See holdWindowSize. */
    void holdOwnSize (bool firstPaintNow = false);

    MainComponent* mainComponent = nullptr;
    platform::WorkAreaFit workAreaFit { *this };
    // Where the window stood at its own size, and the size last given to it by someone else and
    // taken back.
    juce::Point<int> ownPosition;
    juce::Rectangle<int> sizeTakenBack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
