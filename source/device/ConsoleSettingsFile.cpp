#include "device/ConsoleSettingsFile.h"

#include "platform/FileReplace.h"

#include <cstring>

namespace ConsoleSettingsFile
{
const std::uint8_t* header() noexcept
{
    static const std::uint8_t bytes[headerSize] = { 'H', 'V', 'X', '_', 'S', 'E', 'T', '[', 'v', '1', '.', '0', '.', '0', ']', 0 };
    return bytes;
}

bool write (const juce::File& target, const std::uint8_t* block, std::size_t size)
{
    // Beside the file a link leads to: replaceFile renames over that file, within its file system.
    const juce::File replaced (juce::String (platform::linkedFile (target.getFullPathName().toStdString()).string()));
    juce::TemporaryFile temporary (replaced, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (header(), (size_t) headerSize) || ! out.write (block, size))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return platform::replaceFile (target.getFullPathName().toStdString(), temporary.getFile().getFullPathName().toStdString());
}

std::optional<std::vector<std::uint8_t>> readUploadBlock (const juce::File& file)
{
    // The header and the block are all that is read; whatever follows them is never looked at.
    std::vector<std::uint8_t> bytes ((size_t) (headerSize + uploadBlockSize));
    juce::FileInputStream in (file);

    if (! in.openedOk() || in.read (bytes.data(), (int) bytes.size()) != (int) bytes.size()
        || std::memcmp (bytes.data(), header(), (size_t) headerSize) != 0)
        return std::nullopt;

    return std::vector<std::uint8_t> (bytes.begin() + headerSize, bytes.end());
}
}
