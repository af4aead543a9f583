#include "ui/main/MainWindow.h"

#include "files/Settings.h"
#include "ui/main/MenuBarColours.h"

#include "platform/FixedWindowSize.h"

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

    repaint();
    holdOwnSize (true);
    // Centred on a screen lower than the window, or restored on a smaller screen than the one it
    // was stored on, its title bar and menu bar would lie outside it.
    workAreaFit.fitOnceFramed();
}

MixdeckApp::MainWindow::~MainWindow()
{
    Settings::getInstance()->getUserSettings().setValue ("WinPos", getWindowStateAsString());

    // The menu bar listens to the main component's menu model: it goes first.
    setMenuBar (nullptr);
    clearContentComponent();
}

void MixdeckApp::MainWindow::resized()
{
    DocumentWindow::resized();

    if (mainComponent == nullptr)
        return;

    if (hasOwnSize())
    {
        ownPosition = getPosition();
        sizeTakenBack = {};
        holdOwnSize();
        return;
    }

    // The window's own changes pass through other sizes (the menu bar comes after the content), so
    // a size is judged once the change that gave it has run its course.
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<MainWindow> (this)]
    {
        if (window != nullptr)
            window->takeBackGivenSize();
    });
}

void MixdeckApp::MainWindow::moved()
{
    DocumentWindow::moved();

    if (mainComponent != nullptr && hasOwnSize())
    {
        ownPosition = getPosition();
        holdOwnSize();
    }
}

void MixdeckApp::MainWindow::holdOwnSize (bool firstPaintNow)
{
    if (auto* peer = getPeer())
        platform::holdWindowSize (*peer, getWidth(), getHeight(), firstPaintNow);
}

void MixdeckApp::MainWindow::takeBackGivenSize()
{
    // Only the content sets the window's size. A size that a window manager gave the window (asked
    // for by another program, or full screen, which some offer even to a window of fixed size) is
    // taken back, and the window returns to where it stood. A manager that answers with the same
    // size again insists: the content then fills the window rather than the two fighting.
    if (hasOwnSize() || getLocalBounds() == sizeTakenBack)
        return;

    sizeTakenBack = getLocalBounds();
    const auto position = ownPosition;

    // The framework knows of full screen only when it asked for it itself; told so, it ends that
    // state when the window takes its own size.
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFullScreen())
        peer->setBounds (peer->getBounds(), true);

    mainComponent->applyWindowSize();
    setTopLeftPosition (position);
}

bool MixdeckApp::MainWindow::hasOwnSize()
{
    const auto border = getContentComponentBorder();
    const auto own = MainComponent::sizeForSettings();
    return getWidth() == own.getWidth() + border.getLeftAndRight() && getHeight() == own.getHeight() + border.getTopAndBottom();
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
