#include "files/ShowArchive.h"

#include "files/PadSoundConverter.h"
#include "files/ReplacementFile.h"
#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"

#include <set>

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

juce::Result unpackMember (juce::ZipFile& archive, int index, const juce::File& target)
{
    const std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

    if (in == nullptr)
        return juce::Result::fail ("it is damaged");

    target.deleteFile();

    // Unbuffered, so that a failed write shows in the status without a flush: the show folder is
    // scratch space that need not reach the disk.
    juce::FileOutputStream out (target, 0);

    if (! out.openedOk())
        return juce::Result::fail ("it could not be unpacked");

    // The stream of a damaged member ends early or reads short; the size recorded must match. A
    // member that holds more than its record says is cut one byte past it, so that a few
    // compressed bytes can never fill the disk.
    const auto expected = archive.getEntry (index)->uncompressedSize;

    if (out.writeFromInputStream (*in, expected + 1) != expected)
        return juce::Result::fail ("it is damaged");

    return out.getStatus().wasOk() ? juce::Result::ok() : juce::Result::fail ("it could not be unpacked");
}

// Unpacks, in the archive's order, every member whose name is one of names (a later member of
// the same name replaces an earlier one), once they are known to fit on the disk.
juce::Result unpackMembers (juce::ZipFile& archive, const juce::StringArray& names, const juce::File& folder)
{
    const std::set<juce::String> wanted (names.begin(), names.end());
    juce::int64 bytesToUnpack = 0;

    for (int i = 0; i < archive.getNumEntries(); ++i)
        if (wanted.count (archive.getEntry (i)->filename) != 0)
            bytesToUnpack += archive.getEntry (i)->uncompressedSize;

    if (bytesToUnpack > folder.getBytesFreeOnVolume())
        return juce::Result::fail ("there is not enough free disk space to unpack it");

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto name = archive.getEntry (i)->filename;

        if (wanted.count (name) == 0)
            continue;

        if (const auto result = unpackMember (archive, i, folder.getChildFile (name)); result.failed())
            return result;
    }

    return juce::Result::ok();
}

// The members that the sound map names, as far as they can be members of the show folder.
juce::StringArray soundMemberNames (const juce::ValueTree& contents)
{
    juce::StringArray names;

    for (const auto& entry : contents.getChildWithName (HVX_Map))
        if (const auto member = entry[HVX_FilePath].toString(); isPlainMemberName (member))
            names.addIfNotAlreadyThere (member);

    return names;
}

// Every sound that the show holds must be one the pads can take (the upload would refuse it) before
// the console is cleared; a sound that it names but does not hold leaves its pads without a sound.
juce::Result checkSounds (const juce::ValueTree& contents, const juce::File& folder)
{
    for (const auto& member : soundMemberNames (contents))
    {
        const auto file = folder.getChildFile (member);

        if (file.existsAsFile() && AudioUtils::PadSoundConverter::canConvert (file).failed())
            return juce::Result::fail ("the sound \"" + member + "\" in it is not audio");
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

    ReplacementFile replacement (target);

    {
        juce::FileOutputStream out (replacement.getFile(), 16384);

        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return replacement.replaceTarget();
}

juce::Result unpack (juce::ZipFile& archive, const juce::File& folder, juce::ValueTree& contents)
{
    // A show's contents take some 30 kilobytes; every pad node in them becomes console commands.
    constexpr juce::int64 maxContentsBytes = 64 * 1024;

    const auto damaged = juce::Result::fail ("its contents are missing or damaged");
    const auto contentsName = show_hvxcontents.toString();
    contents = juce::ValueTree();

    if (archive.getNumEntries() == 0)
        return juce::Result::fail ("it is not a show file");

    // Every member is looked at before the first one is written.
    bool hasContents = false;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);

        if (entry->isSymbolicLink || leadsOutside (entry->filename))
            return juce::Result::fail ("it holds a member that would be unpacked outside its folder");

        if (entry->filename == contentsName)
        {
            if (entry->uncompressedSize > maxContentsBytes)
                return damaged;

            hasContents = true;
        }
    }

    if (! hasContents)
        return damaged;

    // The contents first: they name the members that the show needs, and only those are unpacked.
    if (const auto result = unpackMembers (archive, { contentsName }, folder); result.failed())
        return result;

    const auto tree = loadTreeFromXmlFile (folder.getChildFile (contentsName));

    if (! tree.hasType (HVX_Show))
        return damaged;

    auto needed = soundMemberNames (tree);
    needed.add (settingsMemberName);

    if (const auto result = unpackMembers (archive, needed, folder); result.failed())
        return result;

    if (const auto result = checkSounds (tree, folder); result.failed())
        return result;

    contents = tree;
    return juce::Result::ok();
}
}
