#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <memory>

/** The companion application's one audio format manager, with the basic formats: WAV (first and
    the default), AIFF, FLAC, Ogg-Vorbis and MP3. Every audio file the application opens goes
    through it, and its wildcard decides which files count as audio.

    Files come from anywhere, so each format is read through its reference library (libsndfile for
    WAV and AIFF, libFLAC, libvorbisfile, libmpg123) rather than by the framework's readers, which
    take a file's header on trust (see codecs/). Writing stays with the framework's formats.

    Created on first use from any thread, at most once per run: after the shutdown deletion
    getInstance() gives null. After creation it is only read. */
class VantAudioFormatManager : private juce::DeletedAtShutdown
{
public:
    VantAudioFormatManager();
    ~VantAudioFormatManager() override;

    JUCE_DECLARE_SINGLETON (VantAudioFormatManager, true)

    /** A reader for the file, or null when no registered format reads it. */
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File& file);

    /** "*.wav;*.bwf;*.aiff;..." for every registered format. */
    juce::String getWildcardForAllFormats() const;

    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

private:
    juce::AudioFormatManager formatManager;

    JUCE_DECLARE_NON_COPYABLE (VantAudioFormatManager)
};
