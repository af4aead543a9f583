#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** FLAC files (".flac"): read through libFLAC's own stream decoder, written by the framework.

    The framework's reader shifts negative samples left (undefined behaviour) and takes the block
    size and channel count of the stream header on trust; this reader scales each decoded sample to
    a float from the bit depth of its own frame, and only ever copies the channels that both the
    stream header and the frame have. The header's sample count is not trusted (it may be missing,
    or claim far more or less than the file holds): the stream is decoded once on opening to count
    its frames, and that count is the length (given up when the thread is asked to stop). */
class LibFlacAudioFormat : public juce::FlacAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
