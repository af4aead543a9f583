/*
 * Formats a local date and time as UTF-8 text in a locale's conventions: a short date, a 24-hour
 * time, and a time without seconds. Each public function builds a std::tm from the LocalDateTime,
 * formats it through the locale's wide time_put facet, and converts the wide text to UTF-8 by
 * hand. Classic "C" or "POSIX" locales get fixed year-month-day and hour:minute patterns instead
 * of their own. The pattern without seconds is recovered by formatting a reference time and
 * turning its digits back into conversions.
 */
#include "platform/DateFormat.h"

#include <cstdint>
#include <ctime>
#include <cwctype>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace platform
{
namespace
{
std::tm toTm (const LocalDateTime& t)
{
    std::tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // -1 leaves daylight saving for mktime to work out.
    tm.tm_isdst = -1;

    // Weekday and day of the year, for locales whose short date names the day.
    std::tm probe = tm;
    // mktime normalises what it is given, so a copy is probed and only its weekday and day of the
    // year are taken; when it fails they stay zero.
    if (std::mktime (&probe) != (std::time_t) -1)
    {
        tm.tm_wday = probe.tm_wday;
        tm.tm_yday = probe.tm_yday;
    }
    return tm;
}

// Wide formatting keeps the result independent of the locale's byte encoding; it is turned into
// UTF-8 afterwards.
std::wstring put (const std::locale& locale, const std::tm& tm, const std::wstring& pattern)
{
    std::wostringstream out;
    out.imbue (locale);
    const auto& facet = std::use_facet<std::time_put<wchar_t>> (locale);
    facet.put (std::ostreambuf_iterator<wchar_t> (out), out, L' ', &tm,
               pattern.data(), pattern.data() + pattern.size());
    return out.str();
}

std::string toUtf8 (const std::wstring& text)
{
    std::string out;
    for (auto wc : text)
    {
        // Each wide character is taken as one code point; values from 0x110000 up are dropped.
        // Example: 0xE9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
        auto c = (std::uint32_t) wc;
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xC0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xE0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3F));
            out += (char) (0x80 | (c & 0x3F));
        }
        else if (c < 0x110000)
        {
            out += (char) (0xF0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3F));
            out += (char) (0x80 | ((c >> 6) & 0x3F));
            out += (char) (0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isClassic (const std::locale& locale)
{
    const auto name = locale.name();
    // Names such as "C.UTF-8" count as classic too.
    return name == "C" || name == "POSIX" || name.rfind ("C.", 0) == 0;
}

bool replaceFirst (std::wstring& text, const std::wstring& what, const std::wstring& with)
{
    const auto pos = text.find (what);
    // find of an empty text succeeds at 0, so an empty search text is refused explicitly.
    if (what.empty() || pos == std::wstring::npos)
        return false;
    text.replace (pos, what.size(), with);
    return true;
}

// The locale's time pattern is not exposed by the C++ library, so it is recovered from the text of
// a reference time (13:24:57): the seconds field and its separator are dropped and the other fields
// become conversions again. A locale whose text does not show these digits keeps its full "%X".
std::wstring timePatternWithoutSeconds (const std::locale& locale)
{
    std::tm reference {};
    reference.tm_year = 2001 - 1900;
    reference.tm_mon = 0;
    reference.tm_mday = 1;
    reference.tm_hour = 13;
    reference.tm_min = 24;
    reference.tm_sec = 57;

    auto text = put (locale, reference, L"%X");
    const auto secondsPos = text.find (L"57");
    if (secondsPos == std::wstring::npos || text.find (L"24") == std::wstring::npos)
        return L"%X";

    auto from = secondsPos;
    // Steps back over separators that are neither digits nor spaces: "13:24:57" stops before ':',
    // so ":57" is erased, leaving "13:24".
    while (from > 0 && ! std::iswdigit (text[from - 1]) && text[from - 1] != L' ')
        --from;
    // With only a space before the seconds, that space goes with them.
    if (from == secondsPos && from > 0 && text[from - 1] == L' ')
        --from;
    text.erase (from, secondsPos + 2 - from);

    std::wstring pattern;
    // Literal '%' signs are doubled so that put does not read them as conversions.
    for (auto c : text)
        pattern += c == L'%' ? std::wstring (L"%%") : std::wstring (1, c);

    const auto pm = put (locale, reference, L"%p");
    if (! pm.empty())
        replaceFirst (pattern, pm, L"%p");

    replaceFirst (pattern, L"24", L"%M");
    // A 24-hour locale shows "13"; a 12-hour one shows "01" or "1". Example: "1:24 PM" becomes
    // "1:24 %p", then "1:%M %p", then "%I:%M %p".
    if (! replaceFirst (pattern, L"13", L"%H"))
        if (! replaceFirst (pattern, L"01", L"%I"))
            replaceFirst (pattern, L"1", L"%I");

    return pattern;
}
}

std::locale userLocale()
{
    try
    {
        // Throws when the environment names a locale the system cannot provide; the classic locale
        // is used then.
        return std::locale ("");
    }
    catch (const std::runtime_error&)
    {
        return std::locale::classic();
    }
}

std::string formatDate (const LocalDateTime& t, const std::locale& locale)
{
    if (isClassic (locale))
        return toUtf8 (put (std::locale::classic(), toTm (t), L"%Y-%m-%d"));

    return toUtf8 (put (locale, toTm (t), L"%x"));
}

std::string formatTime24 (const LocalDateTime& t, const std::locale& locale)
{
    return toUtf8 (put (locale, toTm (t), L"%H:%M:%S"));
}

std::string formatTimeWithoutSeconds (const LocalDateTime& t, const std::locale& locale)
{
    if (isClassic (locale))
        return toUtf8 (put (std::locale::classic(), toTm (t), L"%H:%M"));

    return toUtf8 (put (locale, toTm (t), timePatternWithoutSeconds (locale)));
}
}
