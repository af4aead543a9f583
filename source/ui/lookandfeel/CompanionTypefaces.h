#pragma once

// Where the companion application's typefaces come from: the embedded "Avenir" faces, and the
// platform's faces for every other style and for scripts the embedded faces lack.

#include <juce_graphics/juce_graphics.h>

namespace CompanionTypefaces
{
/** The family name the application's fonts ask for; no such face is installed on Linux. */
inline const juce::String avenirFamily { "Avenir" };

/** Embedded faces, created anew from the program's data on each call. */
juce::Typeface::Ptr createAvenirBook();
juce::Typeface::Ptr createAvenirMedium();
juce::Typeface::Ptr createAvenirBlack();

/** The platform's face for a font, with defaultSansName standing for the sans-serif placeholder.
    A family the platform does not have gives the desktop's default sans-serif face, so the text
    still shows. */
juce::Typeface::Ptr createPlatformTypeface (const juce::Font& font, const juce::String& defaultSansName);

/** A platform face for text in Chinese, Japanese, Korean and Russian (the role of
    "Arial Unicode MS"): that family when installed, else the face fontconfig picks for Chinese,
    else the desktop's default sans-serif face. */
juce::Typeface::Ptr createUnicodeTypeface (float height);
}
