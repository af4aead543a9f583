/*
 * Sizes a show's sound members from their headers and judges whether they fit the console's sound
 * memory. measure caps the byte count at the header's end of sound and, for a readable format,
 * converts its frames to console bytes. fit accepts each sound that fits either as a file or on
 * the console, then compares either total with twice the memory.
 */
#include "files/ShowSoundLimits.h"

#include "files/PadSoundConverter.h"
#include "files/SoundFileHeader.h"

namespace ShowSoundLimits
{
Sound measure (juce::InputStream& member, juce::int64 recorded)
{
    using AudioUtils::PadSoundConverter;

    const auto audio = SoundFileHeader::read (member, headerRoom);

    if (! audio.has_value())
        return { recorded, std::nullopt };

    // A declared end of 5000 in a 4000-byte member gives fileBytes 4000; no declared end keeps all
    // 4000.
    const auto fileBytes = audio->end.has_value() ? juce::jmin (recorded, *audio->end) : recorded;

    if (audio->channels < 1 || ! (audio->sampleRate >= PadSoundConverter::minSampleRate && audio->sampleRate <= PadSoundConverter::maxSampleRate))
        return { fileBytes, std::nullopt };

    return { fileBytes, PadSoundConverter::padBytes (audio->framesIn (fileBytes - audio->start), audio->sampleRate, audio->channels) };
}

bool fit (const std::vector<Sound>& sounds, juce::int64 soundMemory)
{
    juce::int64 files = 0, onConsole = 0;

    for (const auto& sound : sounds)
    {
        const bool fitsAsFile = sound.fileBytes <= soundMemory + headerRoom;
        const bool fitsOnConsole = sound.padBytes.has_value() && *sound.padBytes <= soundMemory;

        if (! fitsAsFile && ! fitsOnConsole)
            return false;

        files += sound.fileBytes;
        onConsole += sound.padBytes.value_or (sound.fileBytes);
    }

    return files <= 2 * soundMemory || onConsole <= 2 * soundMemory;
}
}
