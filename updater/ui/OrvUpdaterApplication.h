#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WorkAreaFit.h"

#include <functional>
#include <memory>

class DeviceManager;

/** The updater program: one fixed-size window with the wizard; several may run at once. */
class OrvUpdaterApplication : public juce::JUCEApplication
{
public:
    OrvUpdaterApplication() = default;
    ~OrvUpdaterApplication() override;

    const juce::String getApplicationName() override { return "Vant Firmware Updater"; }
    const juce::String getApplicationVersion() override { return "1.7.17.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}

    /** Quits unless an update has its product in the bootloader or a radio-module update is pending
        or running; an update that still waits for its product is stopped. */
    void systemRequestedQuit() override;

    /** The quit rule on the USB device manager (null once deleted) and the radio-module side, which
        is asked only when the USB side lets the program go. */
    static bool mayQuit (DeviceManager* devices, const std::function<bool()>& radioUpdateRunning);

    /** Whether the radio-module manager, if there is one, reports an update pending or in
        progress. Asking never makes the manager (making it replaces its update files). */
    static bool radioUpdateRunning();

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        void closeButtonPressed() override;
        void moved() override;
        void resized() override;

    private:
        /** Tells the window manager that the window has the content's size and no other: it then
            neither offers maximise nor gives the window another size. See holdWindowSize. */
        void holdContentSize (bool firstPaintNow = false);

        platform::WorkAreaFit workAreaFit { *this };

        JUCE_DECLARE_NON_COPYABLE (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
