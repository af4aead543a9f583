#pragma once

#include <optional>

/** The theme the desktop asks for, when the application follows it: nothing when the setting
    "Support Dark Mode" is off or the desktop's AppsUseLightTheme value is missing; otherwise dark
    exactly when the value's text reads as the integer 0 (text without a leading number does). */
std::optional<bool> desktopDarkMode();
