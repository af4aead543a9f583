#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** WAV (".wav .bwf") and AIFF (".aiff .aif .aifc") files: read through libsndfile; WAV files are
    written by the framework, AIFF files never. Each reads only its own family of files (WAV,
    WAVE_FORMAT_EXTENSIBLE and RF64; AIFF and AIFF-C), as the framework's formats do.

    The framework's readers take a file's header on trust: the WAV reader never returns for a frame
    larger than its 5760-byte buffer and loads channel types outside their enumeration for files of
    many channels; the AIFF reader divides by zero for frames of less than a byte. libsndfile checks
    the header (at most 1024 channels) and reads the sample formats it declares. */
class SndfileWavAudioFormat : public juce::WavAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    using juce::WavAudioFormat::createReaderFor;
};

/** AIFF-C files go by ".aifc" as often as by ".aiff", which the framework's AIFF format alone
    claims: this one claims all three names of the family it reads. */
class SndfileAiffAudioFormat : public juce::AudioFormat
{
public:
    SndfileAiffAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Always null. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;
};
