#pragma once

#include "platform/InstanceLock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ConsoleAccessNotice;

/** The companion application: one instance per user at a time, one main window. */
class MixdeckApp : public juce::JUCEApplication
{
public:
    class MainWindow;

    MixdeckApp();
    ~MixdeckApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    /** True for the framework, whose own lock is one file in /var/tmp for the whole machine: the
        program keeps to one instance per user itself (see initialise). */
    bool moreThanOneInstanceAllowed() override { return true; }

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
    /** Takes the per-user single-instance lock; false when another instance of this user runs. */
    bool takeInstanceLock();

    /** Ends the start with a message on the standard error and a failure exit code. */
    void refuseToStart (const juce::String& message);

    std::unique_ptr<platform::InstanceLock> instanceLock;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ConsoleAccessNotice> accessNotice;

    JUCE_DECLARE_NON_COPYABLE (MixdeckApp)
};
