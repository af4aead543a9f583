#include "ui/main/MainWindow.h"

#include "files/Settings.h"
#include "ui/main/MenuBarColours.h"

MixdeckApp::MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title,
                            juce::Desktop::getInstance().getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    mainComponent = new MainComponent();

    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentOwned (mainComponent, true);

    auto& settings = Settings::getInstance()->getUserSettings();
    const auto state = settings.getValue ("WinPos");

    if (! (isUsableWindowState (state, mainComponent->getWidth(), mainComponent->getHeight())
           && restoreWindowStateFromString (state)))
        centreWithSize (getWidth(), getHeight());

    setVisible (true);

    setMenuBar (&mainComponent->getMenuBar(), menuBarHeight);
    // The menu bar takes its height from the content; giving the content its size back makes
    // the window grow by the bar instead.
    mainComponent->applyWindowSize();

    if (auto* bar = getMenuBarComponent())
        setMenuBarColours (*bar, 0.2f);
}

MixdeckApp::MainWindow::~MainWindow()
{
    Settings::getInstance()->getUserSettings().setValue ("WinPos", getWindowStateAsString());

    // The menu bar listens to the main component's menu model: it goes first.
    setMenuBar (nullptr);
    clearContentComponent();
}

void MixdeckApp::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

bool MixdeckApp::MainWindow::isUsableWindowState (const juce::String& state, int contentWidth, int contentHeight)
{
    auto coordinates = juce::StringArray::fromTokens (state, ",; \t\r\n", {});
    coordinates.removeEmptyStrings();

    if (coordinates.size() < 4)
        return false;

    // The stored size is that of the window at shut-down, menu bar included. Another size means
    // the text was written for another window size (or by hand): the window is centred instead.
    return coordinates[2].getIntValue() == contentWidth
        && coordinates[3].getIntValue() == contentHeight + menuBarHeight;
}
