#include "ui/main/MainComponent.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/Constants.h"
#include "files/LastingMessageBox.h"
#include "files/ProgressComponent.h"
#include "files/Settings.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/main/DesktopDarkMode.h"
#include "ui/main/MenuBarColours.h"
#include "ui/main/VantLogo.h"

#include <cmath>

const juce::String MainComponent::firmwareWarning { "Your " + productName + " firmware is out of date - please update." };

namespace
{
constexpr int normalWidth = 320, normalHeight = 790;
constexpr int smallWidth = 280, smallHeight = 620;
constexpr int pageFadeMs = 100;

// Consoles before this firmware (major << 16 | minor << 8 | patch) get the update warning.
constexpr juce::uint32 oldestCurrentFirmware = 0x010400;

// Nearest integer, ties to even (the default rounding mode).
int roundEven (float value)
{
    return (int) std::nearbyint (value);
}
}

MainComponent::MainComponent()
{
    setOpaque (true);
    setComponentID ("MainComponent");

    // Setting the desktop default tells every desktop component, last to first, of the change.
    lookAndFeel = std::make_unique<VantLookAndFeel>();
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());

    pageSelector.segments.add (TRANS ("Sounds"));
    pageSelector.segments.add (TRANS ("Podcasts"));
    addAndMakeVisible (pageSelector);
    pageSelector.addListener (this);

    addAndMakeVisible (recordingsPage);
    applyWindowSize();
    addAndMakeVisible (soundboardPage);
    addAndMakeVisible (logoButton);
    updateLogo();

    auto* deviceManager = DeviceManager::getInstance();
    deviceManager->addListener (this);
    PodcastComms::getInstance()->setMainComponent (this);
    deviceManager->startThread();

    setTooltipsEnabled (Settings::getInstance()->getUseTooltips());
}

MainComponent::~MainComponent()
{
    // First of all, so that no pause or resume job can reach this component once it starts to go:
    // this waits for a job that is calling it right now.
    if (auto* comms = PodcastComms::getInstanceWithoutCreating())
        comms->setMainComponent (nullptr);

    stopTimer();

    juce::Logger::setCurrentLogger (nullptr);
    ProgressComponent::deleteSharedWindow();
    LastingMessageBox::closeAll();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    if (auto* deviceManager = DeviceManager::getInstanceWithoutCreating())
        deviceManager->removeListener (this);

    pageSelector.removeListener (this);
    tooltipWindow.reset();

    // The desktop must not keep pointing at the look and feel that goes with this component.
    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == lookAndFeel.get())
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (isDarkMode() ? juce::Colour (0xff282828) : juce::Colours::white);
}

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    const int logoHeight = (int) (h * 0.14);
    logoButton.setBounds (16, 16, std::max (w - 32, 0), std::max (logoHeight - 32, 0));
    const int logoBottom = logoButton.getBottom();

    const float d = std::min ((float) h * 0.06f, 40.0f);
    const int selectorWidth = roundEven ((float) w - d / 2.0f);
    const int selectorHeight = roundEven (d);
    const int selectorCentreY = roundEven ((float) logoBottom + 0.85f * d);
    pageSelector.setBounds (w / 2 - selectorWidth / 2, selectorCentreY - selectorHeight / 2, selectorWidth, selectorHeight);

    const int pagesTop = roundEven ((float) logoBottom + 1.4f * d);
    const int pagesHeight = std::max (h - pagesTop, 0);
    soundboardPage.setBounds (0, pagesTop, w, pagesHeight);
    recordingsPage.setBounds (4, pagesTop + 8, std::max (w - 8, 0), std::max (pagesHeight - 16, 0));

    // A fade in progress ends on the bounds it started with; aim it at the new ones instead.
    if (animator.isAnimating (&soundboardPage))
        fadePage (soundboardPage, shownPage == 0);
    if (animator.isAnimating (&recordingsPage))
        fadePage (recordingsPage, shownPage == 1);
}

//==============================================================================
void MainComponent::segmentChanged (SegmentedControl*, int newIndex)
{
    shownPage = newIndex;
    fadePage (soundboardPage, newIndex == 0);
    fadePage (recordingsPage, newIndex == 1);
}

void MainComponent::fadePage (juce::Component& page, bool show)
{
    // Cross-fade through proxy images; a page ends up visible only when its final opacity is
    // above 0. Animating a page that is still fading restarts its animation from where it is.
    animator.animateComponent (&page, page.getBounds(), show ? 1.0f : 0.0f, pageFadeMs, true,
                               show ? 1.0 : 0.0, show ? 0.0 : 1.0);
}

//==============================================================================
void MainComponent::deviceConnectionChanged (juce::String, bool isConnected)
{
    // Only a console that goes away closes the dialogs: the watch thread's first report of "no
    // console" at start-up is no disconnection.
    if (! isConnected && connected)
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    connected = isConnected;

    auto* comms = PodcastComms::getInstance();
    comms->onConnectionChanged (isConnected);
    setPolling (isConnected);

    warnIfFirmwareIsOld();

    if (isConnected && Settings::getInstance()->getSyncTime())
        comms->syncDeviceTime();

    repaint();
}

void MainComponent::warnIfFirmwareIsOld()
{
    // A missing version (all 0xFF, as after a disconnection) compares as newer than any.
    const auto& device = DeviceManager::getInstance()->getDevice();
    const auto version = (juce::uint32) device.getMajorVersion() << 16
                       | (juce::uint32) device.getMinorVersion() << 8
                       | (juce::uint32) device.getPatchVersion();

    if (version >= oldestCurrentFirmware)
        return;

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (productName)
                                      .withMessage (firmwareWarning)
                                      .withButton ("OK"),
                                  nullptr);
}

//==============================================================================
void MainComponent::setPolling (bool on)
{
    const std::lock_guard<std::mutex> lock (pollingLock);
    polling = on && connected;

    if (! polling)
    {
        stopTimer();
        return;
    }

    startTimer (pollIntervalMs);

    if (auto* comms = PodcastComms::getInstanceWithoutCreating())
        comms->requestRefresh();
}

bool MainComponent::isPolling() const
{
    return polling;
}

void MainComponent::timerCallback()
{
    PodcastComms::getInstance()->pollDevice();

    // The desktop's theme is followed only while the console is polled.
    const auto dark = desktopDarkMode();

    if (! dark.has_value() || ! setDarkMode (*dark))
        return;

    applyColourScheme();

    if (auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent()))
        if (auto* bar = window->getMenuBarComponent())
            setMenuBarColours (*bar, 0.4f);
}

//==============================================================================
void MainComponent::setTooltipsEnabled (bool on)
{
    if (! on)
    {
        tooltipWindow.reset();
        return;
    }

    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    tooltipWindow->setAlwaysOnTop (true);
}

juce::Rectangle<int> MainComponent::sizeForSettings()
{
    return Settings::getInstance()->getSmallWindowMode() ? juce::Rectangle<int> (smallWidth, smallHeight)
                                                         : juce::Rectangle<int> (normalWidth, normalHeight);
}

void MainComponent::applyWindowSize()
{
    const auto size = sizeForSettings();
    setSize (size.getWidth(), size.getHeight());
}

void MainComponent::applyColourScheme()
{
    // The look and feel takes the theme when it is built. The new one becomes the default before
    // the old one goes, and setting the default tells every desktop component of the change.
    auto replacement = std::make_unique<VantLookAndFeel>();
    juce::Desktop::getInstance().setDefaultLookAndFeel (replacement.get());
    lookAndFeel = std::move (replacement);

    updateLogo();
    repaint();
}

void MainComponent::updateLogo()
{
    const auto logo = createVantLogo();
    logoButton.setImages (logo.get(), logo.get(), logo.get());
}
