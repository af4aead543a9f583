#pragma once

// Date and time texts in the user's locale, as the desktop formats them. The locale is a C++ locale
// object handed to each call: nothing here touches the process-wide C locale.

#include <locale>
#include <string>

namespace platform
{
/** A local calendar date and time of day. */
struct LocalDateTime
{
    int year = 1970;
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;     // 0-23
    int minute = 0;   // 0-59
    int second = 0;   // 0-59
};

/** The user's default locale (from the environment); the classic "C" locale when that names no
    installed locale. */
std::locale userLocale();

/** The locale's short date ("%x"), or the ISO date (2020-03-15) for the "C" and "POSIX" locales. */
std::string formatDate (const LocalDateTime&, const std::locale&);

/** The time in 24-hour form with seconds (14:05:09), whatever the locale's clock. */
std::string formatTime24 (const LocalDateTime&, const std::locale&);

/** The time in the locale's own form ("%X") without its seconds field (14:05, or 02:05 PM);
    the 24-hour form without seconds for the "C" and "POSIX" locales. */
std::string formatTimeWithoutSeconds (const LocalDateTime&, const std::locale&);
}
