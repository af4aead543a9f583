#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/** The console settings file (".hvxsettings"): a 16-byte header, the 15 characters
    "HVX_SET[v1.0.0]" and a zero byte, then the console's settings block as the console reported
    its size. Nothing follows the block. The application never looks inside the block. */
namespace ConsoleSettingsFile
{
constexpr int headerSize = 16;
/** The only block size that a console takes back, and so the only one a file may hold to be sent. */
constexpr int uploadBlockSize = 1024;

/** The header's 16 bytes, the zero byte included. */
const std::uint8_t* header() noexcept;

/** Writes the header and the block to a temporary file beside target, then puts it in target's
    place (keeping target's permissions), so an older target survives any failure. */
bool write (const juce::File& target, const std::uint8_t* block, std::size_t size);

/** The block of a file that can be sent to the console: the header followed by at least
    uploadBlockSize bytes, of which the first uploadBlockSize are the block; nothing otherwise. */
std::optional<std::vector<std::uint8_t>> readUploadBlock (const juce::File& file);
}
