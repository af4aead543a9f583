// Writes seed sounds into the folder given: short tones as WAV (8, 16, 24-bit and float; mono,
// stereo and six channels), AIFF, FLAC and Ogg-Vorbis files, and the factory sounds' MP3 files; and
// files that reach the converter's refusals and the decoders' distrust of headers: an AIFF file
// below 1000 Hz, FLAC files whose header claims ten times their length or the most it can hold,
// and Ogg-Vorbis chains whose second stream breaks off inside its headers.

#include "files/FactorySounds.h"
#include "support/HandMadeAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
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

// A copy of source whose FLAC stream header claims frames.
bool writeClaimingLength (const juce::File& source, const juce::File& file, std::uint64_t frames)
{
    juce::MemoryBlock bytes;
    return source.loadFileAsData (bytes) && claimFlacLength (bytes, frames)
        && file.replaceWithData (bytes.getData(), bytes.getSize());
}

// Half a second of 16-bit mono at 500 Hz.
bool writeSlowAiff (const juce::File& file)
{
    const std::uint8_t rate500[] = { 0x40, 0x07, 0xFA, 0, 0, 0, 0, 0, 0, 0 };
    juce::MemoryOutputStream sound;
    for (int i = 0; i < 250; ++i)
        sound.writeShortBigEndian ((short) (i * 97));

    const auto aiff = monoAiff (rate500, 250, sound.getMemoryBlock());
    return file.replaceWithData (aiff.getData(), aiff.getSize());
}

// Two tones of the same format chained, the second cut off after its first bytes.
bool writeBrokenChain (const juce::File& first, const juce::File& second, const juce::File& file, size_t kept)
{
    juce::MemoryBlock chain, tail;

    if (! first.loadFileAsData (chain) || ! second.loadFileAsData (tail))
        return false;

    chain.append (tail.getData(), std::min (kept, tail.getSize()));
    return file.replaceWithData (chain.getData(), chain.getSize());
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

    ok = writeSlowAiff (corpus.getChildFile ("mono-500Hz.aiff")) && ok;
    ok = writeClaimingLength (corpus.getChildFile ("mono-16.flac"), corpus.getChildFile ("claims-ten-times.flac"), 10 * 44100 / 20) && ok;
    ok = writeClaimingLength (corpus.getChildFile ("stereo-24.flac"), corpus.getChildFile ("claims-most.flac"), ((std::uint64_t) 1 << 36) - 1) && ok;

    // The two stereo streams have serial numbers of their own, so the second is a new stream.
    ok = writeTone (ogg, corpus.getChildFile ("stereo-2.ogg"), 44100, 2, 16) && ok;
    for (const size_t kept : { (size_t) 60, (size_t) 400 })
        ok = writeBrokenChain (corpus.getChildFile ("stereo.ogg"), corpus.getChildFile ("stereo-2.ogg"),
                               corpus.getChildFile ("broken-chain-" + juce::String ((int) kept) + ".ogg"), kept) && ok;

    for (const auto& sound : getFactorySounds())
        ok = corpus.getChildFile (juce::String (sound.stem) + ".mp3").replaceWithData (sound.data, sound.size) && ok;

    return ok ? 0 : 1;
}
