#include "files/SettingsFile.h"

namespace
{
// The framework's element and attribute names.
const juce::String fileTag { "PROPERTIES" };
const juce::String valueTag { "VALUE" };
const juce::String nameAttribute { "name" };
const juce::String valueAttribute { "val" };
}

SettingsFile::SettingsFile (const juce::File& file, std::unique_ptr<juce::XmlElement> xml, const Options& options)
    : juce::PropertiesFile (juce::File(), options),   // with no file of its own, the framework reads and writes nothing
      target (file)
{
    // As the framework reads its file: a value that is XML is kept as its text on one line.
    if (xml != nullptr && xml->hasTagName (fileTag))
    {
        for (const auto* e : xml->getChildWithTagNameIterator (valueTag))
        {
            const auto name = e->getStringAttribute (nameAttribute);

            if (name.isNotEmpty())
                getAllProperties().set (name, e->getFirstChildElement() != nullptr
                                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                  : e->getStringAttribute (valueAttribute));
        }
    }
}

SettingsFile::~SettingsFile()
{
    // A change whose save failed gets one more try.
    if (needsToBeSaved())
        write();
}

bool SettingsFile::write()
{
    const juce::ScopedLock sl (getLock());

    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;

    // As the framework writes its file: a value that reads as XML is stored as an element.
    juce::XmlElement doc (fileTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);

        if (auto child = juce::parseXML (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    if (! doc.writeTo (target, {}))
        return false;

    setNeedsToBeSaved (false);
    return true;
}

void SettingsFile::propertyChanged()
{
    // The framework tells its listeners and marks the change; it has no file to save it into.
    juce::PropertiesFile::propertyChanged();
    write();
}
