#include "files/ShowArchive.h"

#include "device/ConsoleSettingsFile.h"
#include "files/PadSoundConverter.h"
#include "files/ReplacementFile.h"
#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"
#include "files/ShowSoundLimits.h"
#include "device/StrictUtf8.h"

#include <cstring>
#include <limits>
#include <optional>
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

// The stored names of the archive's members, byte for byte, in the order in which the framework's
// reader lists them: its search for the end record and its walk of the central directory, done
// again here because the reader makes juce::Strings of the names without looking at them. None
// when there is no directory to walk. Nothing when the directory, which the reader takes into
// memory whole, is larger than any show's (some 20 kilobytes for 64 sounds).
std::optional<std::vector<juce::MemoryBlock>> storedNames (juce::InputStream& archive)
{
    constexpr juce::int64 maxDirectoryBytes = 4 << 20;
    constexpr int endRecordSize = 22;
    constexpr int recordSize = 46;
    const auto total = archive.getTotalLength();
    const auto lowest = juce::jmax ((juce::int64) 0, total - 1048576);
    juce::BufferedInputStream in (archive, 8192);
    juce::int64 directory = -1;
    int count = 0;
    char window[32] = {};

    // Backwards in steps of the end record's size; the four bytes carried over find a signature
    // that straddles two steps.
    for (auto pos = total; directory < 0 && pos > lowest;)
    {
        in.setPosition (pos - endRecordSize);
        pos = in.getPosition();
        std::memmove (window + endRecordSize, window, 4);

        if (in.read (window, endRecordSize) != endRecordSize)
            break;

        for (int i = 0; i < endRecordSize; ++i)
        {
            if (juce::ByteOrder::littleEndianInt (window + i) != 0x06054b50)
                continue;

            char record[endRecordSize] = {};
            in.setPosition (pos + i);
            in.read (record, endRecordSize);
            count = juce::ByteOrder::littleEndianShort (record + 10);
            directory = (juce::int64) juce::ByteOrder::littleEndianInt (record + 16);

            // Some writers record the offset just past the directory's first signature.
            if (directory >= 4)
            {
                in.setPosition (directory);

                if (in.readInt() != 0x02014b50)
                {
                    in.setPosition (directory - 4);

                    if (in.readInt() == 0x02014b50)
                        directory -= 4;
                }
            }

            break;
        }
    }

    std::vector<juce::MemoryBlock> names;

    if (directory < 0 || directory >= total)
        return names;

    if (total - directory > maxDirectoryBytes)
        return std::nullopt;

    juce::MemoryBlock bytes;
    archive.setPosition (directory);

    if (archive.readIntoMemoryBlock (bytes, (ssize_t) (total - directory)) != (size_t) (total - directory))
        return names;

    const auto* data = static_cast<const char*> (bytes.getData());

    for (size_t at = 0; (int) names.size() < count && at + recordSize <= bytes.getSize();)
    {
        const size_t nameSize = juce::ByteOrder::littleEndianShort (data + at + 28);

        if (at + recordSize + nameSize > bytes.getSize())
            break;

        names.emplace_back (data + at + recordSize, nameSize);
        at += recordSize + nameSize + juce::ByteOrder::littleEndianShort (data + at + 30)
              + juce::ByteOrder::littleEndianShort (data + at + 32);
    }

    return names;
}

// Whether every member's stored name is a text that can be worked with, and is the name that the
// reader lists: strict UTF-8 without a zero byte, no longer than a file name can be.
bool namesAreText (const std::vector<juce::MemoryBlock>& names, const juce::ZipFile& archive)
{
    constexpr size_t maxNameBytes = 255;

    if ((int) names.size() != archive.getNumEntries())
        return false;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto& stored = names[(size_t) i];
        const auto* listed = archive.getEntry (i)->filename.toRawUTF8();

        if (stored.getSize() > maxNameBytes || ! isStrictUtf8 (stored.getData(), stored.getSize())
            || std::strlen (listed) != stored.getSize()
            || (stored.getSize() != 0 && std::memcmp (listed, stored.getData(), stored.getSize()) != 0))
            return false;
    }

    return true;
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

// The most of a member that loading ever reads: the console settings file's header and block are
// all that is sent of it, and whatever follows them is never unpacked.
juce::int64 bytesRead (const juce::String& name)
{
    return name == settingsMemberName ? (juce::int64) (ConsoleSettingsFile::headerSize + ConsoleSettingsFile::uploadBlockSize)
                                      : std::numeric_limits<juce::int64>::max();
}

bool isSoundMember (const juce::String& name)
{
    return name != settingsMemberName && name != show_hvxcontents.toString();
}

// Unpacks wanted bytes of the member (no more than it records) into target.
juce::Result unpackMember (juce::ZipFile& archive, int index, const juce::File& target, juce::int64 wanted)
{
    const auto damaged = juce::Result::fail ("it is damaged");
    const std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

    if (in == nullptr)
        return damaged;

    target.deleteFile();

    // Unbuffered, so that a failed write shows in the status without a flush: the show folder is
    // scratch space that need not reach the disk.
    juce::FileOutputStream out (target, 0);

    if (! out.openedOk())
        return juce::Result::fail ("it could not be unpacked");

    // The stream of a damaged member ends early or reads short; the size recorded must match. A
    // member unpacked whole is cut one byte past its record, so that a few compressed bytes can
    // never fill the disk; one that is needed only in part is unpacked only that far.
    const auto recorded = archive.getEntry (index)->uncompressedSize;
    const auto limit = wanted < recorded ? wanted : wanted + 1;
    const bool whole = out.writeFromInputStream (*in, limit) == wanted;

    if (out.getStatus().failed())
        return juce::Result::fail ("it could not be unpacked");

    return whole ? juce::Result::ok() : damaged;
}

// Unpacks, in the archive's order, every member whose name is one of names (a later member of
// the same name replaces an earlier one), once they are known to fit on the disk and the sounds
// among them within what sounds can rightly hold. A sound's first bytes say where its sound ends,
// and how much it takes on the console: both are read before anything is written.
juce::Result unpackMembers (juce::ZipFile& archive, const juce::StringArray& names, const juce::File& folder,
                            juce::int64 soundMemory)
{
    const std::set<juce::String> wanted (names.begin(), names.end());
    std::vector<std::pair<int, juce::int64>> toUnpack;
    std::vector<ShowSoundLimits::Sound> sounds;
    juce::int64 bytesToUnpack = 0;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);

        if (wanted.count (entry->filename) == 0)
            continue;

        auto bytes = juce::jmin (entry->uncompressedSize, bytesRead (entry->filename));

        if (isSoundMember (entry->filename))
        {
            const std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (i));

            if (in == nullptr)
                return juce::Result::fail ("it is damaged");

            sounds.push_back (ShowSoundLimits::measure (*in, entry->uncompressedSize));
            bytes = sounds.back().fileBytes;
        }

        toUnpack.emplace_back (i, bytes);
        bytesToUnpack += bytes;
    }

    if (! ShowSoundLimits::fit (sounds, soundMemory))
        return juce::Result::fail ("it is damaged");

    if (bytesToUnpack > folder.getBytesFreeOnVolume())
        return juce::Result::fail ("there is not enough free disk space to unpack it");

    for (const auto& [index, bytes] : toUnpack)
        if (const auto result = unpackMember (archive, index, folder.getChildFile (archive.getEntry (index)->filename), bytes);
            result.failed())
            return result;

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

        if (! file.existsAsFile())
            continue;

        if (const auto check = AudioUtils::PadSoundConverter::canConvert (file); check.failed())
            return juce::Result::fail ("the sound \"" + member + "\" in it " + check.getErrorMessage());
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

juce::Result unpack (juce::InputStream& stream, const juce::File& folder, juce::ValueTree& contents, juce::int64 soundMemory)
{
    // A show's contents take some 30 kilobytes; every pad node in them becomes console commands.
    constexpr juce::int64 maxContentsBytes = 64 * 1024;

    const auto damaged = juce::Result::fail ("its contents are missing or damaged");
    const auto contentsName = show_hvxcontents.toString();
    contents = juce::ValueTree();

    // The names are looked at before any text operation on them.
    const auto names = storedNames (stream);

    if (! names.has_value())
        return damaged;

    juce::ZipFile archive (stream);

    if (archive.getNumEntries() == 0)
        return juce::Result::fail ("it is not a show file");

    if (! namesAreText (*names, archive))
        return damaged;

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
    if (const auto result = unpackMembers (archive, { contentsName }, folder, soundMemory); result.failed())
        return result;

    const auto tree = loadTreeFromXmlFile (folder.getChildFile (contentsName));

    if (! tree.hasType (HVX_Show))
        return damaged;

    auto needed = soundMemberNames (tree);
    needed.add (settingsMemberName);

    if (const auto result = unpackMembers (archive, needed, folder, soundMemory); result.failed())
        return result;

    if (const auto result = checkSounds (tree, folder); result.failed())
        return result;

    contents = tree;
    return juce::Result::ok();
}
}
