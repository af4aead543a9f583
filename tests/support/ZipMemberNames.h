#pragma once

// Stored names that no juce::String could be made from, put into an archive after it was written:
// the archive is written with a placeholder name of the same length, which is then replaced byte
// for byte.

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

/** Gives each member of archive whose stored name is from the stored name to (as many bytes), in
    its local header and its central directory entry. False when the file cannot be read or written
    or the names differ in length. */
inline bool renameZipMember (const juce::File& archive, const std::string& from, const std::string& to)
{
    juce::MemoryBlock bytes;

    if (from.size() != to.size() || ! archive.loadFileAsData (bytes))
        return false;

    auto* data = static_cast<char*> (bytes.getData());

    for (size_t at = 0; at + 46 + from.size() <= bytes.getSize(); ++at)
    {
        const auto signature = juce::ByteOrder::littleEndianInt (data + at);
        const size_t nameAt = signature == 0x04034b50 ? at + 30 : signature == 0x02014b50 ? at + 46 : 0;

        if (nameAt != 0 && std::memcmp (data + nameAt, from.data(), from.size()) == 0)
            std::memcpy (data + nameAt, to.data(), to.size());
    }

    return archive.replaceWithData (bytes.getData(), bytes.getSize());
}
