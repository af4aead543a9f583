/*
 * Checks how a translation is chosen from the shared languageCode. chooseTranslation clears the
 * code and installs no mappings whatever region was set. isListedRegion accepts only an exact set
 * of upper-case two-letter codes. Every embedded translation table still parses as a framework
 * LocalisedStrings, with its language name, a country code and the same ten keys. Each test that
 * writes languageCode leaves it empty or clears it at the end.
 */
#include "ui/translation/TranslationChoice.h"

#include "CompanionData.h"

#include <gtest/gtest.h>

namespace
{
TEST (TranslationChoice, NothingIsInstalledWhateverTheRegion)
{
    for (const char* code : { "", "DE", "fr", "CN" })
    {
        // The region must be set before chooseTranslation, which reads it and here always leaves
        // it empty.
        languageCode = code;
        chooseTranslation();

        EXPECT_TRUE (languageCode.isEmpty()) << code;
        // With no mappings installed, juce::translate hands back its argument unchanged, so
        // "Sounds" and "PLAY" come back as typed.
        EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr) << code;
        EXPECT_EQ (juce::translate ("Sounds"), "Sounds");
        EXPECT_EQ (juce::translate ("PLAY"), "PLAY");
        // The code was just emptied, and an empty code is never listed.
        EXPECT_FALSE (isListedRegion());
    }
}

TEST (TranslationChoice, ListedRegionsAreMatchedExactly)
{
    struct Case
    {
        const char* code;
        bool listed;
    };

    // Matching is case-sensitive and exact. "cn" fails only on case, "CNX" fails only on length,
    // and the empty code fails.
    for (const auto& c : { Case { "CN", true }, Case { "JP", true }, Case { "KP", true }, Case { "KR", true },
                           Case { "IN", true }, Case { "RU", true }, Case { "cn", false }, Case { "DE", false },
                           Case { "", false }, Case { "CNX", false } })
    {
        languageCode = c.code;
        EXPECT_EQ (isListedRegion(), c.listed) << c.code;
    }

    // Clears the region so later tests do not run as if "KR"-style codes were still set.
    languageCode = {};
}

// The tables would be used as they stand if a language code were ever filled in, so each must read
// as a framework translation with its countries and the ten keys.
TEST (TranslationChoice, EveryTableReadsWithItsCountriesAndTenKeys)
{
    struct Case
    {
        const char* resource;
        const char* language;
        const char* country;
        const char* playTranslation;
    };

    // The language name and country code must match the table's own text. The country check
    // ignores case, so "Am" and "lu" match however the table spells them. A null translation skips
    // the PLAY check for that table.
    const Case cases[] {
        { "American_txt", "American", "Am", "PLAY" },
        { "ChineseSimplified_txt", "Chinese (Simplified)", "CN", "\xe6\x92\xad\xe6\x94\xbe" },
        { "Dutch_txt", "Dutch", "BE", "AFSPELEN" },
        { "French_txt", "FRENCH", "lu", "LIRE" },
        { "German_txt", "German", "AT", "ABSPIELEN" },
        { "Hindi_txt", "Hindi", "IN", nullptr },
        { "Italian_txt", "Italian", "IT", "RIPRODUCI" },
        { "Japanese_txt", "Japanese", "JP", "\xe5\x86\x8d\xe7\x94\x9f" },
        { "Korean_txt", "Korean", "KP", "\xec\x9e\xac\xec\x83\x9d" },
        { "Portuguese_txt", "Portuguese", "BR", "REPRODUZIR" },
        { "Russian_txt", "Russian", "RU", nullptr },
        { "Spanish_txt", "Spanish", "CL", "REPRODUCIR" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resource);
        int size = 0;
        // The lookup fills size with the resource's byte count and returns null when no resource
        // has that name.
        const auto* data = CompanionData::getNamedResource (c.resource, size);
        ASSERT_NE (data, nullptr);

        // The second argument makes keys case-insensitive, which is why translate ("play") below
        // finds the upper-case PLAY entry.
        const juce::LocalisedStrings strings (juce::String::createStringFromData (data, size), true);
        EXPECT_EQ (strings.getLanguageName(), c.language);
        EXPECT_TRUE (strings.getCountryCodes().contains (c.country, true));
        // Exactly ten mappings, so a table with an extra or missing entry fails here even if the
        // ten keys below are present.
        EXPECT_EQ (strings.getMappings().size(), 10);

        for (const char* key : { "REPLAY", "PLAY", "LATCH", "FILE", "COLOUR", "PLAYBACK STYLE",
                                 "SOUNDBOARD", "RECORDINGS", "DELETE", "DOWNLOAD" })
            EXPECT_TRUE (strings.getMappings().containsKey (key)) << key;

        if (c.playTranslation != nullptr)
        {
            // The expected text is given as UTF-8 bytes and turned into a juce::String, so the
            // comparison is of characters rather than bytes.
            EXPECT_EQ (strings.translate ("play"), juce::String (juce::CharPointer_UTF8 (c.playTranslation)));
        }
    }
}
}
