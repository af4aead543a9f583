#include "files/ShowArchive.h"

#include "files/PadSoundConverter.h"
#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"

using namespace ShowIdentifiers;

namespace ShowArchive
{
namespace
{
bool hasPathSeparator (const juce::String& name)
{
    return name.containsAnyOf ("/\\");
}

// A stored path that could put a file anywhere but inside the show folder.
bool leadsOutside (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar ('/') || path.startsWithChar ('\\')
        || (path.length() >= 2 && path[1] == ':'))
        return true;

    juce::StringArray segments;
    segments.addTokens (path, "/\\", {});
    return segments.contains ("..");
}

// A sound that the upload would refuse refuses the show, before the console is cleared.
bool readsAsAudio (const juce::File& file)
{
    return file.existsAsFile() && AudioUtils::PadSoundConverter::canConvert (file).wasOk();
}

juce::Result unpackMember (juce::ZipFile& archive, int index, const juce::File& target)
{
    const std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

    if (in == nullptr)
        return juce::Result::fail ("it is damaged");

    target.deleteFile();
    juce::FileOutputStream out (target);

    if (! out.openedOk())
        return juce::Result::fail ("it could not be unpacked");

    // The stream of a damaged member ends early or reads short; the size recorded must match. A
    // member that holds more than its record says is cut one byte past it, so that a few
    // compressed bytes can never fill the disk.
    const auto expected = archive.getEntry (index)->uncompressedSize;

    if (out.writeFromInputStream (*in, expected + 1) != expected)
        return juce::Result::fail ("it is damaged");

    out.flush();
    return out.getStatus().wasOk() ? juce::Result::ok() : juce::Result::fail ("it could not be unpacked");
}

juce::Result checkContents (const juce::ValueTree& contents, const juce::File& folder)
{
    const auto damaged = juce::Result::fail ("its contents are missing or damaged");

    if (! contents.hasType (HVX_Show))
        return damaged;

    const auto map = contents.getChildWithName (HVX_Map);
    int banks = 0;

    for (const auto& child : contents)
        banks += child.hasType (HVX_Bank) ? 1 : 0;

    if (! map.isValid() || banks != 8)
        return damaged;

    for (const auto& entry : map)
    {
        const auto member = entry[HVX_FilePath].toString();

        if (! isPlainMemberName (member) || ! readsAsAudio (folder.getChildFile (member)))
            return juce::Result::fail ("the sound \"" + member + "\" in it is missing or not audio");
    }

    return juce::Result::ok();
}
}

bool isPlainMemberName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! hasPathSeparator (name);
}

bool write (const juce::File& folder, const juce::File& target)
{
    juce::ZipFile::Builder builder;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        builder.addFile (file, 9, file.getRelativePathFrom (folder));

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::Result unpack (juce::ZipFile& archive, const juce::File& folder, juce::ValueTree& contents)
{
    if (archive.getNumEntries() == 0)
        return juce::Result::fail ("it is not a show file");

    // Every member is looked at before the first one is written.
    juce::int64 bytesToUnpack = 0;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);

        if (entry->isSymbolicLink || leadsOutside (entry->filename))
            return juce::Result::fail ("it holds a member that would be unpacked outside its folder");

        if (isPlainMemberName (entry->filename))
            bytesToUnpack += entry->uncompressedSize;
    }

    if (bytesToUnpack > folder.getBytesFreeOnVolume())
        return juce::Result::fail ("there is not enough free disk space to unpack it");

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto name = archive.getEntry (i)->filename;

        if (! isPlainMemberName (name))
            continue;

        if (const auto result = unpackMember (archive, i, folder.getChildFile (name)); result.failed())
            return result;
    }

    contents = juce::ValueTree();
    auto tree = loadTreeFromXmlFile (folder.getChildFile (show_hvxcontents.toString()));

    if (const auto result = checkContents (tree, folder); result.failed())
        return result;

    contents = tree;
    return juce::Result::ok();
}
}
