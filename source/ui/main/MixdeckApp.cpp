#include "ui/main/MixdeckApp.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "files/LeftoverRecord.h"
#include "files/Settings.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/ApplicationVersion.h"
#include "ui/main/DesktopDarkMode.h"
#include "ui/main/MainWindow.h"
#include "ui/translation/TranslationChoice.h"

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
    Settings::getInstance();
    LeftoverRecord::sweepLeftovers();
    takeDesktopDarkMode();
    chooseTranslation();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    mainWindow->repaint();
}

void MixdeckApp::shutdown()
{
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
