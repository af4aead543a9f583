#include "files/LeftoverRecord.h"

#include "files/SoundsCache.h"

namespace
{
const juce::String recordSuffix { ".record" };

juce::File recordsFolder()
{
    return getSoundsCacheFolder().getSiblingFile ("Leftovers");
}

bool isHex (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdef_");
}

// The show folders: "temp_" and a random number in hexadecimal.
bool isShowFolderName (const juce::String& name)
{
    return name.startsWith ("temp_") && isHex (name.substring (5));
}

// The framework's temporary files beside a target: "." + the target's name + "_temp" + a random
// number in hexadecimal (and "_2" and so on when taken) + the target's extension.
bool isTemporaryFileName (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    return name.startsWithChar ('.') && name.contains ("_temp") && isHex (name.fromLastOccurrenceOf ("_temp", false, false));
}

void deleteTemporary (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return;

    const juce::File temporary (path);

    if (temporary.isSymbolicLink())
        return;

    if (temporary.isDirectory() && isShowFolderName (temporary.getFileName()))
        temporary.deleteRecursively();
    else if (temporary.existsAsFile() && isTemporaryFileName (temporary))
        temporary.deleteFile();
}

juce::String readRecord (const juce::File& record)
{
    // A path, which never comes near this size.
    constexpr int maxBytes = 8192;

    juce::FileInputStream in (record);
    juce::MemoryBlock bytes;

    if (in.openedOk())
        in.readIntoMemoryBlock (bytes, maxBytes);

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}
}

LeftoverRecord::LeftoverRecord (const juce::File& temporary)
{
    const auto folder = recordsFolder();

    if (! folder.createDirectory())
        return;

    for (int attempt = 0; attempt < 10 && ! hold.isHeld(); ++attempt)
    {
        record = folder.getChildFile (juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + recordSuffix);
        hold = platform::FileHold::createShared (record.getFullPathName().toStdString());
    }

    if (! hold.isHeld())
        return;

    juce::FileOutputStream out (record);
    out.writeText (temporary.getFullPathName(), false, false, nullptr);
}

LeftoverRecord::~LeftoverRecord()
{
    if (hold.isHeld())
        record.deleteFile();
}

void LeftoverRecord::sweepLeftovers()
{
    for (const auto& file : recordsFolder().findChildFiles (juce::File::findFiles, false, "*" + recordSuffix))
    {
        const auto held = platform::FileHold::takeAlone (file.getFullPathName().toStdString());

        // A record that a running instance holds names a temporary still in use.
        if (! held.isHeld())
            continue;

        deleteTemporary (readRecord (file));
        file.deleteFile();
    }
}
