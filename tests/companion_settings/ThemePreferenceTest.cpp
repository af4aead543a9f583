/*
 * Checks platform::appsUseLightTheme, which answers "1" for light and "0" for dark. A set
 * VANT_APPS_USE_LIGHT_THEME is returned as its text; otherwise the
 * gtk-application-prefer-dark-theme key of gtk-3.0/settings.ini under XDG_CONFIG_HOME decides. The
 * cases share one temporary config folder, and each one resets both the file and the variable
 * first. A final check puts a FIFO at the settings path to show that the call returns instead of
 * waiting on the read.
 */
#include "platform/Theme.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace
{
TEST (ThemePreference, EnvironmentOverridesAndDesktopFileDecides)
{
    // The process id keeps concurrent test runs out of each other's folder.
    const auto home = std::filesystem::temp_directory_path() / ("theme-pref-" + std::to_string (::getpid()));
    std::filesystem::create_directories (home / "gtk-3.0");
    ::setenv ("XDG_CONFIG_HOME", home.c_str(), 1);

    const auto writeGtk = [&] (const char* text)
    {
        std::ofstream (home / "gtk-3.0" / "settings.ini") << text;
    };

    struct Case
    {
        const char* what;
        const char* environment;   // nullptr: unset
        const char* gtkFile;       // nullptr: no file
        std::optional<std::string> expected;
    };

    // A set variable wins even over a file that says the opposite. An empty variable gives no
    // value rather than falling back to the file. "true" with spaces around "=" still reads as
    // dark.
    const Case cases[] {
        { "forced dark", "0", "[Settings]\ngtk-application-prefer-dark-theme=0\n", "0" },
        { "forced light", "1", "[Settings]\ngtk-application-prefer-dark-theme=1\n", "1" },
        { "a value of another type reads as its text", "nope", nullptr, "nope" },
        { "an empty variable: the value is missing", "", nullptr, std::nullopt },
        { "desktop prefers dark", nullptr, "[Settings]\ngtk-application-prefer-dark-theme = true\n", "0" },
        { "desktop prefers light", nullptr, "[Settings]\ngtk-application-prefer-dark-theme=0\n", "1" },
        { "nothing known: light", nullptr, nullptr, "1" },
        { "other keys only: light", nullptr, "[Settings]\ngtk-theme-name=Adwaita-dark\n", "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::filesystem::remove (home / "gtk-3.0" / "settings.ini");

        if (c.gtkFile != nullptr)
            writeGtk (c.gtkFile);

        if (c.environment != nullptr)
            ::setenv ("VANT_APPS_USE_LIGHT_THEME", c.environment, 1);
        else
            ::unsetenv ("VANT_APPS_USE_LIGHT_THEME");

        EXPECT_EQ (platform::appsUseLightTheme(), c.expected);
    }

    // A FIFO in the desktop file's place is read on every theme check: it must never be waited on.
    ::unsetenv ("VANT_APPS_USE_LIGHT_THEME");
    // The path must be free for the FIFO to be made there.
    std::filesystem::remove (home / "gtk-3.0" / "settings.ini");
    {
        const testsupport::WatchedFifo fifo ((home / "gtk-3.0" / "settings.ini").string());
        ASSERT_TRUE (fifo.wasMade());
        EXPECT_EQ (platform::appsUseLightTheme(), "1");
        EXPECT_FALSE (fifo.released());
    }

    std::filesystem::remove_all (home);
}
}
