#include "device/ConsoleSettingsFile.h"

#include "platform/FileReplace.h"
#include "platform/RegularFile.h"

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
    // Read only as a plain file: a FIFO or a device node in its place would hold the job, and the
    // wait for it, for ever. The header and the block are all that is read; whatever follows them
    // is never looked at.
    const auto bytes = platform::readRegularFile (file.getFullPathName().toStdString(), (size_t) (headerSize + uploadBlockSize));

    if (! bytes.has_value() || bytes->size() != (size_t) (headerSize + uploadBlockSize)
        || std::memcmp (bytes->data(), header(), (size_t) headerSize) != 0)
        return std::nullopt;

    return std::vector<std::uint8_t> (bytes->begin() + headerSize, bytes->end());
}
}
