#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** MP3 files (".mp3") read through libmpg123, in place of the framework's own MP3 decoder.

    The whole stream is scanned when it is opened, so the length counts the frames that are really
    there (MPEG-1 frames hold 1152 samples, MPEG-2 and 2.5 frames 576), and the encoder's delay and
    padding that a LAME or Xing header records are left out (gapless decoding): an MP3 made of one
    second of sound reads as one second. A stream whose sample rate or channel count changes
    part-way ends there. Reading only; MP3 files are never written. */
class Mpg123AudioFormat : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Always null. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;
};
