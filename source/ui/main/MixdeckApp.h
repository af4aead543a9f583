#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The companion application: one instance at a time, one main window. */
class MixdeckApp : public juce::JUCEApplication
{
public:
    class MainWindow;

    MixdeckApp();
    ~MixdeckApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    /** Quitting is refused while a console operation runs (connected with the poll paused) and
        while any modal component is open. */
    static bool isQuitAllowed();

    /** Message thread: the dark-mode flag as the application starts with it. */
    static void takeDesktopDarkMode();

private:
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (MixdeckApp)
};
