#pragma once

// Which compiled-in translation the companion application installs, and whether its region needs a
// typeface with wide script coverage. Both follow one process-wide language code.

#include <juce_core/juce_core.h>

/** The language code the translation choice compares with each table's country list. */
extern juce::String languageCode;

/** Installs the first compiled-in translation whose countries include languageCode. The code is
    set to the empty text first, so the interface keeps the English texts as written. */
void chooseTranslation();

/** True for the regions whose scripts the embedded typefaces do not cover. */
bool isListedRegion();
