#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The user settings file: the framework's XML properties file, in its layout and saved at every
    change, except that the framework never opens it by name to read it. The framework's reading
    would wait for ever on a FIFO put in the file's place, and would hand the parser whatever text
    it found there; the values come instead from XML that the caller parsed from text read through
    a stream that opens only a plain file, and found safe (readSafeXmlText). */
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Holds the values of xml, a settings file as parsed (none when null), and saves them into
        file at every change; with no file they stay in memory. */
    SettingsFile (const juce::File& file, std::unique_ptr<juce::XmlElement> xml, const Options& options);
    ~SettingsFile() override;

    /** Where the values are saved. */
    const juce::File& getFile() const noexcept { return target; }

private:
    juce::File target;

    /** Writes every value into the file, as the framework lays them out; false when it could not. */
    bool write();

    void propertyChanged() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
