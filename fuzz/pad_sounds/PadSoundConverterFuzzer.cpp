// Feeds arbitrary bytes to the pad-sound converter as an audio file, through the audio format
// manager (every format is tried): a sound the converter accepts is converted block by block until
// it ends or a read fails, never past the frames it announced, and every block is whole.

#include "files/PadSoundConverter.h"
#include "files/VantAudioFormatManager.h"

#include <array>
#include <cstdint>

namespace
{
using AudioUtils::PadSoundConverter;

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

// A console holds up to 512 MB of sound; each input stops far sooner, to stay quick.
constexpr int maxBlocks = 256;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Every registered format is tried on the bytes, whatever a file's name would say.
    std::unique_ptr<juce::AudioFormatReader> reader (VantAudioFormatManager::getInstance()->getFormatManager().createReaderFor (
        std::make_unique<juce::MemoryInputStream> (data, size, false)));

    if (reader == nullptr || PadSoundConverter::canConvert (*reader).failed())
        return 0;

    PadSoundConverter converter (*reader);
    check (converter.isValid() && converter.getNumFrames() >= 0);

    std::array<std::uint8_t, PadSoundConverter::blockSize> block;
    juce::int64 converted = 0;
    int blocks = 0;

    for (; blocks < maxBlocks; ++blocks)
    {
        const auto n = converter.readNextFrames();
        check (n >= 0 && n <= converter.getFramesPerBlock());

        if (n == 0)
            break;

        PadSoundConverter::fillBlock (converter.getBuffer(), n, block.data());
        converted += n;
    }

    check (converted <= converter.getNumFrames());
    check (blocks == maxBlocks || converter.hasFailed() || converted == converter.getNumFrames());
    return 0;
}
