/*
 * Chooses the installed translation by parsing each compiled-in table in turn and keeping the
 * first whose country list holds languageCode; isListedRegion checks the same code against a fixed
 * region list.
 */
#include "ui/translation/TranslationChoice.h"

#include "CompanionData.h"

juce::String languageCode;

namespace
{
// The tables in the order they are tried.
constexpr const char* translationTables[] {
    "American_txt", "ChineseSimplified_txt", "Dutch_txt", "French_txt", "German_txt", "Hindi_txt",
    "Italian_txt", "Japanese_txt", "Korean_txt", "Portuguese_txt", "Russian_txt", "Spanish_txt"
};
}

void chooseTranslation()
{
    // Reset before the search, so a code set earlier never decides which table is chosen.
    languageCode = {};

    for (auto* name : translationTables)
    {
        int size = 0;
        const auto* data = CompanionData::getNamedResource (name, size);
        // A missing resource is a build mistake; a release build would go on with a null pointer.
        jassert (data != nullptr);

        // The framework's reader honours the byte-order mark of the UTF-16 tables.
        auto strings = std::make_unique<juce::LocalisedStrings> (juce::String::createStringFromData (data, size), true);

        if (strings->getCountryCodes().contains (languageCode, true))
        {
            // The framework takes ownership of the released mappings. If no table matches, the
            // mappings already installed stay as they are.
            juce::LocalisedStrings::setCurrentMappings (strings.release());
            return;
        }
    }
}

bool isListedRegion()
{
    // The comparison is case-sensitive, so "cn" is not matched.
    return juce::StringArray { "CN", "JP", "KP", "KR", "IN", "RU" }.contains (languageCode);
}
