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
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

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
    if (file.getSize() != headerSize + uploadBlockSize)
        return std::nullopt;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() != (size_t) (headerSize + uploadBlockSize)
        || std::memcmp (bytes.getData(), header(), (size_t) headerSize) != 0)
        return std::nullopt;

    const auto* start = static_cast<const std::uint8_t*> (bytes.getData()) + headerSize;
    return std::vector<std::uint8_t> (start, start + uploadBlockSize);
}
}
