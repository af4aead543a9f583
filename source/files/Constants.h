#pragma once

// Fixed texts of the companion application.

#include <juce_core/juce_core.h>

/** The product's name: title of the file choosers, the alert and confirmation boxes, the About
    dialog and the main window. */
inline const juce::String productName { "Halvex Pro" };

/** The maker's copyright notice, drawn by the About box. */
inline const juce::String copyrightLine { juce::CharPointer_UTF8 ("Copyright \xc2\xa9 Vant\nAll rights reserved.") };

/** The notice the About box shows beside the memory-card logo. */
inline const juce::String trademarkNotice { "microSD Logo is a trademark of SD-3C, LLC." };

/** The About entry of the menu. */
inline const juce::String aboutBoxTitle { "About " + productName };

/** Told instead of exporting or deleting a recording whose files no longer hold what its row shows
    (another card in the same place, a file still being written). */
inline const juce::String recordingChangedMessage { "Podcast has changed on the card - the list has been refreshed" };
