#include "platform/Theme.h"

#include "platform/RegularFile.h"

#include <cstdlib>
#include <sstream>

namespace platform
{
namespace
{
std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r\n");

    if (first == std::string::npos)
        return {};

    const auto last = s.find_last_not_of (" \t\r\n");
    return s.substr (first, last - first + 1);
}

// The GTK 3 settings file holds the user's "prefer dark" switch; reading it is cheap enough for
// the application's 250 ms theme check, unlike asking the desktop's settings daemon.
std::optional<bool> gtkPrefersDark()
{
    std::string folder;

    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != 0)
        folder = xdg;
    else if (const char* home = std::getenv ("HOME"); home != nullptr && *home != 0)
        folder = std::string (home) + "/.config";
    else
        return std::nullopt;

    // Read as a plain file only (it is read on every theme check: a FIFO in its place would stop
    // the application), and no further than any settings file of the kind goes.
    const auto text = readRegularFile (folder + "/gtk-3.0/settings.ini", 64 * 1024);

    if (! text.has_value())
        return std::nullopt;

    std::istringstream in (*text);
    std::string line;

    while (std::getline (in, line))
    {
        const auto equals = line.find ('=');

        if (equals == std::string::npos || trimmed (line.substr (0, equals)) != "gtk-application-prefer-dark-theme")
            continue;

        const auto value = trimmed (line.substr (equals + 1));

        if (value == "1" || value == "true")
            return true;

        if (value == "0" || value == "false")
            return false;
    }

    return std::nullopt;
}
}

std::optional<std::string> appsUseLightTheme()
{
    if (const char* forced = std::getenv ("VANT_APPS_USE_LIGHT_THEME"))
    {
        if (*forced == 0)
            return std::nullopt;

        return std::string (forced);
    }

    if (const auto dark = gtkPrefersDark())
        return std::string (*dark ? "0" : "1");

    return std::string ("1");
}
}
