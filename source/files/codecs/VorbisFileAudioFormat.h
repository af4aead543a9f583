#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Ogg-Vorbis files (".ogg"): read through libvorbisfile directly, written by the framework.

    An Ogg file may chain several streams. The framework's reader copies as many channels as the
    first stream has from whatever stream it is in, reading past the end of a later stream that has
    fewer; this reader reads the chain as long as its streams keep the first one's sample rate and
    channel count, and the sound ends where one does not, or where a stream's headers or data
    cannot be decoded. Its length is what decodes, counted on opening. */
class VorbisFileAudioFormat : public juce::OggVorbisAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
