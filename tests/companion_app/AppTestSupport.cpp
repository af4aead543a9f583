/*
 * Sets up the process-wide state that every companion-app test runs in, plus helpers that drive
 * the message loop and answer alert boxes. AppEnvironment is registered as a global test
 * environment: before any test it gives the process a temporary home, a private bus, a light
 * desktop theme and the GUI, and afterwards it undoes them in reverse order. The pump helpers run
 * the message loop in short slices until a condition holds. AlertAnswerer watches the modal
 * components on a timer and clicks a button of the first alert window it finds.
 */
#include "AppTestSupport.h"

#include "files/Constants.h"
#include "files/Settings.h"
#include "support/IgnoreXErrors.h"
#include "support/PrivateBus.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace
{
class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Everything that reads HOME, the bus or the theme does so from here on.
        char pattern[] = "/tmp/vapp-XXXXXX";
        // mkdtemp creates the folder and rewrites the X's in place, which is why the pattern is a
        // writable array.
        home = ::mkdtemp (pattern);
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        bus = std::make_unique<testsupport::PrivateBus>();
        apptest::setDesktopLightTheme ("1");
        testsupport::ignoreXErrors();
        // The GUI is initialised last, after the environment variables and the bus are in place.
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        // Teardown runs in reverse order; the error_code overload makes a failed delete silent
        // instead of throwing.
        gui.reset();
        bus.reset();
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

private:
    std::string home;
    std::unique_ptr<testsupport::PrivateBus> bus;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new AppEnvironment);
}

namespace apptest
{
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    // done() is checked before the deadline, so a condition that already holds returns true even
    // with a zero timeout. Each 5 ms slice can overrun the deadline by about one slice.
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void setSetting (const juce::String& key, const juce::var& value)
{
    Settings::getInstance()->getUserSettings().setValue (key, value);
}

void setDesktopLightTheme (const char* value)
{
    ::setenv ("VANT_APPS_USE_LIGHT_THEME", value != nullptr ? value : "", 1);
}

bool waitForConnection (MainComponent& main, bool connected)
{
    // Both flags must match, so "disconnected" means not polling as well.
    return pumpUntil ([&] { return main.isConnected() == connected && main.isPolling() == connected; });
}

int countFrames (const sim::ConsoleSimulator& console, int command)
{
    int count = 0;

    for (const auto& entry : console.commandLog())
        if (! entry.isDataBlock && entry.command() == command)
            ++count;

    return count;
}

int countProductAlerts()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    int count = 0;

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            if (alert->getName() == productName)
                ++count;

    return count;
}

juce::Array<juce::TextButton*> alertButtons (juce::AlertWindow& alert)
{
    juce::Array<juce::TextButton*> buttons;

    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button);

    return buttons;
}

// The framework keeps an alert's text only as its accessible description: title + ". " + text.
juce::String messageOf (juce::AlertWindow& alert)
{
    // For example, title "App" and description "App. Hello" give the text from index 5, "Hello".
    return alert.getDescription().substring (alert.getName().length() + 2);
}
}

namespace apptest
{
AlertAnswerer::AlertAnswerer (int buttonIndex)
    : button (buttonIndex)
{
    // The timer keeps looking every 20 ms until an alert window is modal.
    startTimer (20);
}

AlertAnswerer::~AlertAnswerer()
{
    stopTimer();
}

void AlertAnswerer::timerCallback()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
    {
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
        {
            // The timer stops first, so only the first alert window found is answered. buttonIndex
            // must be within that box's buttons.
            stopTimer();
            answered = true;
            message = messageOf (*alert);
            alertButtons (*alert)[button]->triggerClick();
            return;
        }
    }
}
}
