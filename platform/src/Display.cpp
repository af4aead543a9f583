#include "platform/Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace platform
{
std::string displayProblem()
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return "no display could be opened (DISPLAY is not set)";

    // The framework opens the display when its desktop is first asked for; a display it could not
    // open lists no screens.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return "no display could be opened (DISPLAY is \"" + std::string (name) + "\")";

    return {};
}
}
