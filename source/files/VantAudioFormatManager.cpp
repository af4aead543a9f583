#include "files/VantAudioFormatManager.h"

JUCE_IMPLEMENT_SINGLETON (VantAudioFormatManager)

VantAudioFormatManager::VantAudioFormatManager()
{
    formatManager.registerBasicFormats();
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
