/*
 * Checks the platform date and volume helpers. Formatting is tested against the classic locale and
 * against locales whose time_put facet is a FakeLocaleTime. Volume discovery is tested from the
 * VANT_VOLUMES variable, with case-blind lookup of folder names and file extensions. ScopedEnv
 * sets a variable for one test and restores the old value when it leaves scope.
 */
#include "platform/DateFormat.h"
#include "platform/Volumes.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

namespace
{
// A stand-in for an installed locale: its short date carries a reading-order mark and its time
// uses a 12-hour clock or other separators.
class FakeLocaleTime : public std::time_put<wchar_t>
{
public:
    enum class Style { us12Hour, dotted24Hour, foreignDigits };
    explicit FakeLocaleTime (Style s) : style (s) {}

protected:
    // Writes text built from t for the format letter asked, ignoring fill and modifier; unhandled
    // letters write nothing because text starts all zeros. For 14:05:09, h12 is 2 and ampm is PM,
    // so 'X' in us12Hour gives 02:05:09 PM; hour 0 maps to 12.
    iter_type do_put (iter_type out, std::ios_base&, wchar_t, const std::tm* t, char format, char) const override
    {
        const int h12 = t->tm_hour % 12 == 0 ? 12 : t->tm_hour % 12;
        const std::wstring ampm = t->tm_hour < 12 ? L"AM" : L"PM";
        wchar_t text[64] {};
        switch (format)
        {
            // Day comes first after the mark: tm_mon 2 and tm_year 120 give 15/03/2020.
            case 'x': std::swprintf (text, 64, L"\u200F%02d/%02d/%04d", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900); break;
            case 'X':
                if (style == Style::us12Hour)
                    std::swprintf (text, 64, L"%02d:%02d:%02d %ls", h12, t->tm_min, t->tm_sec, ampm.c_str());
                else if (style == Style::dotted24Hour)
                    std::swprintf (text, 64, L"%02d.%02d.%02d", t->tm_hour, t->tm_min, t->tm_sec);
                else
                    std::swprintf (text, 64, L"\u0661\u0664:\u0660\u0665:\u0660\u0669");
                break;
            case 'p': std::swprintf (text, 64, L"%ls", style == Style::us12Hour ? ampm.c_str() : L""); break;
            case 'H': std::swprintf (text, 64, L"%02d", t->tm_hour); break;
            case 'I': std::swprintf (text, 64, L"%02d", h12); break;
            case 'M': std::swprintf (text, 64, L"%02d", t->tm_min); break;
            case 'S': std::swprintf (text, 64, L"%02d", t->tm_sec); break;
            default: break;
        }
        for (const wchar_t* p = text; *p != 0; ++p)
            *out++ = *p;
        return out;
    }

private:
    Style style;
};

// Fields run year, month, day, hour, minute, second, as the expected texts 2020-03-15 and 14:05:09
// show.
const platform::LocalDateTime march15 { 2020, 3, 15, 14, 5, 9 };

class ScopedEnv
{
public:
    ScopedEnv (const char* n, const std::string& value) : name (n)
    {
        if (const char* old = std::getenv (n))
            previous = old;
        ::setenv (n, value.c_str(), 1);
    }
    // An empty saved value covers both an unset variable and one set to empty; either way the
    // variable ends unset.
    ~ScopedEnv()
    {
        if (previous.empty())
            ::unsetenv (name);
        else
            ::setenv (name, previous.c_str(), 1);
    }

private:
    const char* name;
    std::string previous;
};
}

TEST (DateFormat, ClassicLocaleGivesIsoTexts)
{
    const auto& classic = std::locale::classic();
    EXPECT_EQ (platform::formatDate (march15, classic), "2020-03-15");
    EXPECT_EQ (platform::formatTime24 (march15, classic), "14:05:09");
    EXPECT_EQ (platform::formatTimeWithoutSeconds (march15, classic), "14:05");
}

TEST (DateFormat, LocaleTimesLoseOnlyTheirSeconds)
{
    using Style = FakeLocaleTime::Style;
    struct Case { Style style; const char* withoutSeconds; };
    const Case cases[] = { { Style::us12Hour, "02:05 PM" },
                           { Style::dotted24Hour, "14.05" },
                           { Style::foreignDigits, "\xd9\xa1\xd9\xa4:\xd9\xa0\xd9\xa5:\xd9\xa0\xd9\xa9" } };   // no seconds to find: kept whole

    for (auto& c : cases)
    {
        // The locale takes ownership of the new facet and deletes it when the last copy of the
        // locale goes.
        const std::locale locale (std::locale::classic(), new FakeLocaleTime (c.style));
        EXPECT_EQ (platform::formatDate (march15, locale), "\xe2\x80\x8f" "15/03/2020");
        // formatTime24 does not follow the facet: every style still gives 14:05:09.
        EXPECT_EQ (platform::formatTime24 (march15, locale), "14:05:09");
        EXPECT_EQ (platform::formatTimeWithoutSeconds (march15, locale), c.withoutSeconds);
    }

    const std::locale us (std::locale::classic(), new FakeLocaleTime (Style::us12Hour));
    // Hour 9 keeps its leading zero and takes AM, since h12 is 9 and tm_hour is below 12.
    EXPECT_EQ (platform::formatTimeWithoutSeconds ({ 2020, 3, 15, 9, 41, 0 }, us), "09:41 AM");
}

TEST (Volumes, EnvironmentListAndCaseBlindNames)
{
    TempFolder temp;
    temp["card2"].createDirectory();
    temp["card1/vant/Podcasts/sub.WAV"].createDirectory();
    for (auto name : { "REC1.WAV", "rec2.wav", "notes.txt", "REC3.Wav" })
        temp["card1/vant/Podcasts"].getChildFile (name).create();

    const auto card1 = temp.path ("card1"), card2 = temp.path ("card2");
    // Entries are colon-separated; the missing folder, the empty entry and / give no volume, and
    // card1 comes back first though card2 is listed first.
    ScopedEnv volumesVariable ("VANT_VOLUMES", card2 + ":" + temp.path ("missing") + "::/:" + card1);
    const auto volumes = platform::mountedVolumes();
    ASSERT_EQ (volumes.size(), 2u);
    EXPECT_EQ (volumes[0].root, card1);
    EXPECT_EQ (volumes[1].root, card2);
    EXPECT_EQ (volumes[0].label, "card1");
    EXPECT_FALSE (volumes[0].readOnly);
    EXPECT_FALSE (volumes[0].id.empty());

    const auto vant = platform::findChildIgnoringCase (card1, "VANT");
    ASSERT_TRUE (vant.has_value());
    const auto podcasts = platform::findChildIgnoringCase (*vant, "PODCASTS");
    ASSERT_TRUE (podcasts.has_value());
    EXPECT_FALSE (platform::findChildIgnoringCase (card2, "VANT").has_value());

    std::vector<std::string> names;
    for (auto& f : platform::filesWithExtensionIgnoringCase (*podcasts, ".wav"))
        names.push_back (f.path.filename().string());
    // Matches sort by plain byte order, so upper-case REC3 precedes lower-case rec2; notes.txt and
    // the sub.WAV folder are left out.
    EXPECT_EQ (names, (std::vector<std::string> { "REC1.WAV", "REC3.Wav", "rec2.wav" }));
}
