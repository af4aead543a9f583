#pragma once

// The desktop's light/dark preference, read the way the companion application reads the Windows
// registry value AppsUseLightTheme: as text, or nothing when the value does not exist.

#include <optional>
#include <string>

namespace platform
{
/** The value AppsUseLightTheme as the registry reader gives it: "0" for dark, "1" for light, any
    other text for a value of another type, and nothing when the value is missing.

    VANT_APPS_USE_LIGHT_THEME decides when it is set: its text is the value, and the empty text means
    the value is missing. Otherwise the desktop's own dark preference is read where it can be
    (the GTK 3 settings file of the user), and light is the answer when nothing says otherwise.
*/
std::optional<std::string> appsUseLightTheme();
}
