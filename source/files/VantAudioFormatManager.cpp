#include "files/VantAudioFormatManager.h"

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
    return std::unique_ptr<juce::AudioFormatReader> (formatManager.createReaderFor (file));
}

juce::String VantAudioFormatManager::getWildcardForAllFormats() const
{
    return formatManager.getWildcardForAllFormats();
}
