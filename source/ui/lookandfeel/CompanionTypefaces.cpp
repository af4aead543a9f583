#include "ui/lookandfeel/CompanionTypefaces.h"

#include "CompanionData.h"
#include "files/RegularFileInputStream.h"

namespace CompanionTypefaces
{
namespace
{
juce::Typeface::Ptr embedded (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

bool isPlaceholder (const juce::String& family)
{
    return family == juce::Font::getDefaultSansSerifFontName()
        || family == juce::Font::getDefaultSerifFontName()
        || family == juce::Font::getDefaultMonospacedFontName();
}

// The CJK faces usually come as font collections (.ttc), which the framework's font scan skips.
// fontconfig knows which installed face suits Chinese text best; it is asked once per run.
juce::File findCollectionFile()
{
    static const juce::File file = []
    {
        juce::ChildProcess fcMatch;

        if (! fcMatch.start (juce::StringArray { "fc-match", "-f", "%{file}", "Arial Unicode MS:lang=zh-cn" },
                             juce::ChildProcess::wantStdOut))
            return juce::File();

        const auto path = fcMatch.readAllProcessOutput().trim();
        fcMatch.waitForProcessToFinish (2000);

        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }();

    return file;
}

// A face loaded from a collection file costs tens of megabytes, so every font of the listed
// regions shares one, loaded from memory (the first face of a collection).
juce::Typeface::Ptr loadCollectionFace()
{
    static const juce::Typeface::Ptr face = []() -> juce::Typeface::Ptr
    {
        // Read as a plain file only, and no larger than any collection of faces (the CJK ones
        // take some 30 megabytes): whatever fontconfig names is a file on the disk like any other.
        constexpr ssize_t maxBytes = 128 << 20;
        const auto in = RegularFileInputStream::open (findCollectionFile());
        juce::MemoryBlock data;

        if (in == nullptr || in->readIntoMemoryBlock (data, maxBytes + 1) > (size_t) maxBytes || data.isEmpty())
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }();

    return face;
}
}

juce::Typeface::Ptr createAvenirBook()   { return embedded (CompanionData::LatoRegular_ttf, CompanionData::LatoRegular_ttfSize); }
juce::Typeface::Ptr createAvenirMedium() { return embedded (CompanionData::LatoMedium_ttf, CompanionData::LatoMedium_ttfSize); }
juce::Typeface::Ptr createAvenirBlack()  { return embedded (CompanionData::LatoBlack_ttf, CompanionData::LatoBlack_ttfSize); }

juce::Typeface::Ptr createPlatformTypeface (const juce::Font& font, const juce::String& defaultSansName)
{
    auto family = font.getTypefaceName();

    if (family == juce::Font::getDefaultSansSerifFontName() && defaultSansName.isNotEmpty())
        family = defaultSansName;

    // An unknown family would give a face without glyphs on Linux: nothing would be drawn.
    if (! isPlaceholder (family) && ! juce::Font::findAllTypefaceNames().contains (family))
        family = juce::Font::getDefaultSansSerifFontName();

    juce::Font f (font);
    f.setTypefaceName (family);
    return juce::Font::getDefaultTypefaceForFont (f);
}

juce::Typeface::Ptr createUnicodeTypeface (float height)
{
    const juce::Font wanted ("Arial Unicode MS", "Regular", height);

    if (juce::Font::findAllTypefaceNames().contains (wanted.getTypefaceName()))
        return juce::Font::getDefaultTypefaceForFont (wanted);

    if (auto face = loadCollectionFace())
        return face;

    return createPlatformTypeface (wanted, {});
}
}
