#include "ui/OrvUpdaterApplication.h"

#include "engine/DeviceManager.h"
#include "engine/RadioDeviceManager.h"
#include "ui/MainContentComponent.h"

#include "platform/DialogOwner.h"
#include "platform/Display.h"
#include "platform/FixedWindowSize.h"
#include "platform/RepeatedPlacements.h"

#include <iostream>

bool OrvUpdaterApplication::radioUpdateRunning()
{
    const auto* radio = RadioDeviceManager::getInstanceWithoutCreating();
    return radio != nullptr && radio->isUpdating();
}

OrvUpdaterApplication::~OrvUpdaterApplication()
{
    mainWindow = nullptr;
}

void OrvUpdaterApplication::initialise (const juce::String&)
{
    // Without a display no window could open, and the program would wait unseen for ever.
    if (const auto problem = platform::displayProblem(); ! problem.empty())
    {
        std::cerr << getApplicationName() << " cannot start: " << problem << "." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // From the first window on: the window manager's first report of each window is the one
    // that the later ones repeat.
    platform::ignoreRepeatedPlacements();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    platform::setDialogOwner (*mainWindow);
}

void OrvUpdaterApplication::shutdown()
{
    mainWindow = nullptr;
}

bool OrvUpdaterApplication::mayQuit (DeviceManager* devices, const std::function<bool()>& radioBusy)
{
    if (devices != nullptr)
    {
        if (devices->getState() == DeviceManager::watching)
            devices->stopHidThread();

        // An update still waiting for its product would wait for ever: it is stopped. Once the
        // product answered in its bootloader, the program stays until the update has ended.
        devices->stopUpdateStillWaiting();

        if (devices->hasHidThread() && devices->getState() == DeviceManager::updating)
            return false;
    }

    return ! radioBusy();
}

void OrvUpdaterApplication::systemRequestedQuit()
{
    if (mayQuit (DeviceManager::getInstance(), radioUpdateRunning))
        quit();
}

//==============================================================================
OrvUpdaterApplication::MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton, false)
{
    // The native window is made only once its title bar, size and place are settled: a window the
    // window manager already knows of takes a change of size as a request it may answer late.
    setUsingNativeTitleBar (true);
    setContentOwned (new MainContentComponent(), true);
    setResizable (false, false);

    // Centred on the work area of the monitor that holds the window.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        const auto area = display->userArea;
        setTopLeftPosition (area.getWidth() / 2 + area.getX() - getWidth() / 2,
                            area.getHeight() / 2 + area.getY() - getHeight() / 2);
    }

    addToDesktop();
    setVisible (true);
    holdContentSize (true);
    // On a screen smaller than the window its title bar would lie outside it.
    workAreaFit.fitOnceFramed();
}

void OrvUpdaterApplication::MainWindow::moved()
{
    DocumentWindow::moved();
    holdContentSize();
}

void OrvUpdaterApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    holdContentSize();
}

void OrvUpdaterApplication::MainWindow::holdContentSize (bool firstPaintNow)
{
    // The framework writes the window's size hints afresh whenever it places the window.
    auto* peer = getPeer();
    auto* content = getContentComponent();

    if (peer != nullptr && content != nullptr)
    {
        const auto border = getContentComponentBorder();
        platform::holdWindowSize (*peer, content->getWidth() + border.getLeftAndRight(),
                                  content->getHeight() + border.getTopAndBottom(), firstPaintNow);
    }
}

void OrvUpdaterApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
