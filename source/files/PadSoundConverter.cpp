#include "files/PadSoundConverter.h"

#include "files/VantAudioFormatManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

namespace AudioUtils
{
juce::Result PadSoundConverter::canConvert (const juce::AudioFormatReader& reader)
{
    const auto rate = reader.sampleRate;

    if (reader.numChannels < 1 || ! (rate > 0) || ! std::isfinite (rate) || reader.lengthInSamples < 0)
        return juce::Result::fail ("holds no sound that can be read");

    if (rate > maxSampleRate)
        return juce::Result::fail (juce::String::formatted ("has a sample rate of %.0f Hz, more than the %.0f Hz that can be converted",
                                                            rate, maxSampleRate));

    if (rate < minSampleRate)
        return juce::Result::fail (juce::String::formatted ("has a sample rate of %.0f Hz, less than the %.0f Hz that can be converted",
                                                            rate, minSampleRate));

    return juce::Result::ok();
}

juce::Result PadSoundConverter::canConvert (const juce::File& file)
{
    auto* formats = VantAudioFormatManager::getInstance();
    const auto reader = formats != nullptr ? formats->createReaderFor (file) : nullptr;

    return reader != nullptr ? canConvert (*reader) : juce::Result::fail ("is not audio in a format that can be read");
}

juce::int64 PadSoundConverter::padFrames (juce::int64 length, double rate)
{
    // In 64 bits: a long file must give a long sound, never a small or negative one. A slow rate
    // and a huge length may give more than 64 bits hold: far more than any console takes anyway.
    constexpr double tooManyFrames = 1.0e15;
    return (juce::int64) std::min ((double) length * padSampleRate / rate, tooManyFrames);
}

juce::int64 PadSoundConverter::padBytes (juce::int64 length, double rate, int channels)
{
    return 2 * (channels <= 2 ? channels : 2) * padFrames (length, rate);
}

PadSoundConverter::PadSoundConverter (juce::AudioFormatReader& reader)
    : source (reader),
      resampler (&source, false, 2)
{
    const auto rate = reader.sampleRate;
    valid = canConvert (reader).wasOk();
    passThrough = rate == padSampleRate;

    if (! valid)
        return;

    channels = reader.numChannels <= 2 ? (int) reader.numChannels : 2;
    framesPerBlock = blockSize / (2 * channels);

    frames = padFrames (reader.lengthInSamples, rate);
    framesLeft = frames;

    resampler.setResamplingRatio (rate / padSampleRate);
    resampler.prepareToPlay (framesPerBlock, padSampleRate);
    buffer.setSize (channels, framesPerBlock);
}

PadSoundConverter::~PadSoundConverter()
{
    resampler.releaseResources();
}

int PadSoundConverter::readNextFrames()
{
    const auto n = (int) juce::jmin ((juce::int64) framesPerBlock, framesLeft);

    if (n <= 0)
        return 0;

    buffer.clear (0, n);

    // At 48 kHz the resampling source would hand every sample through unchanged: reading
    // directly gives the same frames at a fraction of the cost.
    if (passThrough)
        source.read (buffer, 0, n);
    else
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));

    // A read that failed gave nothing to convert: the conversion ends rather than go on with
    // made-up frames.
    if (source.hasFailed())
    {
        framesLeft = 0;
        return 0;
    }

    framesLeft -= n;
    return n;
}

void PadSoundConverter::FileSource::read (juce::AudioBuffer<float>& destination, int startSample, int numSamples)
{
    if (failed || ! reader.read (&destination, startSample, numSamples, position, true, true))
    {
        failed = true;
        destination.clear (startSample, numSamples);
    }

    position += numSamples;
}

void PadSoundConverter::FileSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    read (*info.buffer, info.startSample, info.numSamples);
}

namespace
{
// The same rounding as lrint (ties to even, the default rounding mode) without a call: within
// +-2^22, adding and subtracting 1.5 x 2^23 rounds to an integer.
inline std::int16_t padSample (float x) noexcept
{
    constexpr float roundingOffset = 12582912.0f;
    float v = x * 32768.0f;
    v = v == v ? v : 0.0f;
    v = std::min (std::max (v, -32768.0f), 32767.0f);
    return (std::int16_t) (int) ((v + roundingOffset) - roundingOffset);
}

// One channel of a block, eight samples at a time where the processor allows.
void convertChannel (const float* source, std::int16_t* destination, int numSamples) noexcept
{
    int i = 0;

   #if JUCE_USE_SSE_INTRINSICS
    // The same steps as padSample: NaN to 0, clamp, round to nearest even (the default mode).
    const auto fourSamples = [] (const float* x)
    {
        const __m128 v = _mm_mul_ps (_mm_loadu_ps (x), _mm_set1_ps (32768.0f));
        const __m128 real = _mm_and_ps (v, _mm_cmpord_ps (v, v));
        return _mm_cvtps_epi32 (_mm_min_ps (_mm_max_ps (real, _mm_set1_ps (-32768.0f)), _mm_set1_ps (32767.0f)));
    };

    for (; i + 8 <= numSamples; i += 8)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i),
                          _mm_packs_epi32 (fourSamples (source + i), fourSamples (source + i + 4)));
   #endif

    for (; i < numSamples; ++i)
        destination[i] = padSample (source[i]);
}
}

std::int16_t PadSoundConverter::toPadSample (float x) noexcept
{
    return padSample (x);
}

void PadSoundConverter::fillBlock (const juce::AudioBuffer<float>& source, int numFrames, std::uint8_t* block) noexcept
{
    const int numChannels = juce::jmin (source.getNumChannels(), 2);
    const auto bytes = (size_t) (2 * numChannels * numFrames);
    jassert (bytes <= (size_t) blockSize);

    // Whole channels first, then interleaved.
    std::int16_t samples[blockSize / 2];

    if (numChannels == 1)
    {
        convertChannel (source.getReadPointer (0), samples, numFrames);
    }
    else
    {
        std::int16_t left[blockSize / 4], right[blockSize / 4];
        convertChannel (source.getReadPointer (0), left, numFrames);
        convertChannel (source.getReadPointer (1), right, numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            samples[2 * i] = left[i];
            samples[2 * i + 1] = right[i];
        }
    }

   #if JUCE_LITTLE_ENDIAN
    std::memcpy (block, samples, bytes);
   #else
    for (size_t i = 0; i < bytes / 2; ++i)
    {
        block[2 * i] = (std::uint8_t) ((std::uint16_t) samples[i] & 0xFF);
        block[2 * i + 1] = (std::uint8_t) ((std::uint16_t) samples[i] >> 8);
    }
   #endif

    std::fill (block + bytes, block + blockSize, (std::uint8_t) 0);
}
}
