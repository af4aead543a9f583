#include "ui/main/MixdeckApp.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "files/LeftoverRecord.h"
#include "files/Settings.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/ApplicationVersion.h"
#include "ui/main/ConsoleAccessNotice.h"
#include "ui/main/DesktopDarkMode.h"
#include "ui/main/MainWindow.h"
#include "ui/translation/TranslationChoice.h"

#include "platform/DialogOwner.h"
#include "platform/Display.h"
#include "platform/RepeatedPlacements.h"

#include <iostream>

MixdeckApp::MixdeckApp() = default;

MixdeckApp::~MixdeckApp() = default;

const juce::String MixdeckApp::getApplicationName()
{
    return productName;
}

const juce::String MixdeckApp::getApplicationVersion()
{
    return applicationVersion;
}

void MixdeckApp::initialise (const juce::String&)
{
    // A second start of the same user ends here; the running instance is left as it is.
    if (! takeInstanceLock())
    {
        refuseToStart (getApplicationName() + " is already running.");
        return;
    }

    if (const auto problem = platform::displayProblem(); ! problem.empty())
    {
        refuseToStart (getApplicationName() + " cannot start: " + problem + ".");
        return;
    }

    // From the first window on: the window manager's first report of each window is the one
    // that the later ones repeat.
    platform::ignoreRepeatedPlacements();
    Settings::getInstance();
    LeftoverRecord::sweepLeftovers();
    takeDesktopDarkMode();
    chooseTranslation();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    mainWindow->repaint();
    platform::setDialogOwner (*mainWindow);
    // The window made the device manager and started its thread; what that thread finds is
    // passed on only from the message loop, which runs once this returns.
    accessNotice = std::make_unique<ConsoleAccessNotice> (*DeviceManager::getInstance());
}

bool MixdeckApp::takeInstanceLock()
{
    instanceLock = std::make_unique<platform::InstanceLock> (getApplicationName().toStdString() + ".lock");

    // Without a usable lock folder the program still starts: refusing would let anyone who can
    // spoil that folder keep it from running.
    if (instanceLock->getState() == platform::InstanceLock::State::unavailable)
        std::cerr << getApplicationName() << " cannot make sure that it runs only once: "
                  << instanceLock->getProblem() << std::endl;

    return instanceLock->getState() != platform::InstanceLock::State::heldByAnother;
}

void MixdeckApp::refuseToStart (const juce::String& message)
{
    std::cerr << message << std::endl;
    setApplicationReturnValue (1);
    quit();
}

void MixdeckApp::shutdown()
{
    accessNotice = nullptr;
    mainWindow = nullptr;
}

void MixdeckApp::systemRequestedQuit()
{
    if (isQuitAllowed())
        quit();
}

bool MixdeckApp::isQuitAllowed()
{
    auto* deviceManager = DeviceManager::getInstanceWithoutCreating();
    auto* comms = PodcastComms::getInstanceWithoutCreating();

    // Long console operations pause the poll; quitting then would cut them off.
    if (deviceManager != nullptr && deviceManager->isConnected() && (comms == nullptr || ! comms->isPolling()))
        return false;

    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

void MixdeckApp::takeDesktopDarkMode()
{
    if (const auto dark = desktopDarkMode())
        setDarkMode (*dark);
}
