#include "files/VantAudioFormatManager.h"

#include "files/RegularFileInputStream.h"

#include "files/codecs/LibFlacAudioFormat.h"
#include "files/codecs/Mpg123AudioFormat.h"
#include "files/codecs/SndfileAudioFormats.h"
#include "files/codecs/VorbisFileAudioFormat.h"

JUCE_IMPLEMENT_SINGLETON (VantAudioFormatManager)

VantAudioFormatManager::VantAudioFormatManager()
{
    formatManager.registerFormat (new SndfileWavAudioFormat(), true);
    formatManager.registerFormat (new SndfileAiffAudioFormat(), false);
    formatManager.registerFormat (new LibFlacAudioFormat(), false);
    formatManager.registerFormat (new VorbisFileAudioFormat(), false);
    formatManager.registerFormat (new Mpg123AudioFormat(), false);
}

VantAudioFormatManager::~VantAudioFormatManager()
{
    clearSingletonInstance();
}

std::unique_ptr<juce::AudioFormatReader> VantAudioFormatManager::createReaderFor (const juce::File& file)
{
    // The formats that claim the file's extension, in turn, each on a stream of its own; the file is
    // opened only as a plain file, so a FIFO or device node under an audio name is never waited on.
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
    {
        auto* format = formatManager.getKnownFormat (i);

        if (! format->canHandleFile (file))
            continue;

        auto stream = RegularFileInputStream::open (file);

        if (stream == nullptr)
            return nullptr;

        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }

    return nullptr;
}

juce::String VantAudioFormatManager::getWildcardForAllFormats() const
{
    return formatManager.getWildcardForAllFormats();
}
