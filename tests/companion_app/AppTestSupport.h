#pragma once

// The companion application's pieces under test as the program runs them: a private home (so the
// settings file is the test's own), a private virtual HID bus, the framework's GUI state, and a
// simulated console on that bus.

#include "sim/ConsoleSimulator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainComponent;

namespace apptest
{
/** Runs the message loop until done() holds or the time is up; returns done(). */
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000);

/** Delivers messages for the given time. */
void pumpFor (int milliseconds);

/** Runs the message loop until the main component is connected and polling, or neither. */
bool waitForConnection (MainComponent& main, bool connected);

/** Sets a setting of the companion application (stored at once). */
void setSetting (const juce::String& key, const juce::var& value);

/** Forces the desktop's AppsUseLightTheme value: "0", "1", any text, or nullptr for a missing one. */
void setDesktopLightTheme (const char* value);

/** The frames (not the data blocks) that reached the console with this command id. */
int countFrames (const sim::ConsoleSimulator& console, int command);

/** The modal components that are alert windows titled with the product name. */
int countProductAlerts();

/** The buttons of an alert window, left to right. */
juce::Array<juce::TextButton*> alertButtons (juce::AlertWindow&);

/** The text of an alert window, without its title. */
juce::String messageOf (juce::AlertWindow&);
}

namespace apptest
{
/** Clicks button buttonIndex of the next alert window that becomes modal (a synchronous box runs
    its own modal loop, so the click has to come from a timer). */
class AlertAnswerer : private juce::Timer
{
public:
    explicit AlertAnswerer (int buttonIndex);
    ~AlertAnswerer() override;

    bool hasAnswered() const noexcept { return answered; }

    /** The text of the box answered; empty until then. */
    juce::String message;

private:
    void timerCallback() override;

    int button;
    bool answered = false;
};
}
