/*
 * Checks the user setting before the platform value, so the desktop is never queried while
 * following is switched off.
 */
#include "ui/main/DesktopDarkMode.h"

#include "files/Settings.h"
#include "platform/Theme.h"

std::optional<bool> desktopDarkMode()
{
    if (! Settings::getInstance()->getUserSettings().getBoolValue ("Support Dark Mode", true))
        return std::nullopt;

    const auto value = platform::appsUseLightTheme();

    if (! value.has_value())
        return std::nullopt;

    return juce::String (value->c_str()).getIntValue() == 0;
}
