// Writes seed sounds into the folder given: short tones as WAV (8, 16, 24-bit and float; mono,
// stereo and six channels), AIFF, FLAC and Ogg-Vorbis files, and the factory sounds' MP3 files.

#include "files/FactorySounds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
bool writeTone (juce::AudioFormat& format, const juce::File& file, double rate, int channels, int bits)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();

    // A twentieth of a second: seeds stay small and quick to convert.
    juce::AudioBuffer<float> sound (channels, (int) (rate / 20));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            sound.setSample (c, i, 0.6f * std::sin ((float) i * (0.03f + 0.01f * (float) c)));

    return writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_pad_sound_seeds CORPUS_FOLDER" << std::endl;
        return 2;
    }

    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    corpus.createDirectory();

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Seed
    {
        juce::AudioFormat& format;
        const char* name;
        double rate;
        int channels, bits;
    };

    const Seed seeds[] = {
        { wav, "mono-8.wav", 8000, 1, 8 },
        { wav, "stereo-16.wav", 44100, 2, 16 },
        { wav, "six-24.wav", 48000, 6, 24 },
        { wav, "stereo-float.wav", 96000, 2, 32 },
        { aiff, "mono-16.aiff", 22050, 1, 16 },
        { aiff, "stereo-24.aiff", 48000, 2, 24 },
        { flac, "mono-16.flac", 44100, 1, 16 },
        { flac, "stereo-24.flac", 96000, 2, 24 },
        { ogg, "mono.ogg", 22050, 1, 16 },
        { ogg, "stereo.ogg", 44100, 2, 16 },
    };

    bool ok = true;

    for (const auto& seed : seeds)
        ok = writeTone (seed.format, corpus.getChildFile (seed.name), seed.rate, seed.channels, seed.bits) && ok;

    for (const auto& sound : getFactorySounds())
        ok = corpus.getChildFile (juce::String (sound.stem) + ".mp3").replaceWithData (sound.data, sound.size) && ok;

    return ok ? 0 : 1;
}
