/*
 * Turns a byte vector into a WavParts. parseWav keeps the whole file and collects each chunk with
 * its offset. It reports framing faults as gtest failures rather than stopping the test. Lookups
 * by identifier return the first matching chunk, and the fmt helpers read little-endian fields
 * from that chunk's payload.
 */
#pragma once

// Splits a written WAV file into its chunks, checking the RIFF framing on the way.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct WavChunk
{
    std::string id;
    std::vector<std::uint8_t> payload;
    size_t offset = 0;   // of the identifier in the file
};

struct WavParts
{
    std::vector<WavChunk> chunks;
    std::vector<std::uint8_t> bytes;

    const WavChunk* find (const std::string& id) const
    {
        for (auto& c : chunks)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    /** The file from the chunk with this identifier to the end. */
    std::vector<std::uint8_t> from (const std::string& id) const
    {
        const auto* c = find (id);
        // offset points at the identifier, so the result starts with the chunk's own header.
        return c == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t> (bytes.begin() + (long) c->offset, bytes.end());
    }

    // Both expect a "fmt " chunk whose payload holds the field's bytes at the given offset.
    std::uint32_t fmtU32 (size_t at) const { return u32 (find ("fmt ")->payload, at); }
    std::uint16_t fmtU16 (size_t at) const { return (std::uint16_t) (find ("fmt ")->payload[at] | (find ("fmt ")->payload[at + 1] << 8)); }

    static std::uint32_t u32 (const std::vector<std::uint8_t>& b, size_t at)
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24);
    }
};

inline WavParts parseWav (const std::vector<std::uint8_t>& bytes)
{
    WavParts parts;
    parts.bytes = bytes;
    EXPECT_GE (bytes.size(), 12u);
    if (bytes.size() < 12)
        return parts;

    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size must cover exactly the rest of the file.
    EXPECT_EQ (WavParts::u32 (bytes, 4), bytes.size() - 8);
    EXPECT_EQ (std::string (bytes.begin() + 8, bytes.begin() + 12), "WAVE");

    // A trailing piece shorter than a chunk header is left unparsed.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        WavChunk chunk;
        chunk.offset = at;
        chunk.id.assign (bytes.begin() + (long) at, bytes.begin() + (long) at + 4);
        const auto size = WavParts::u32 (bytes, at + 4);
        EXPECT_LE (at + 8 + size, bytes.size()) << chunk.id;
        // A chunk that overruns the file ends the walk, and later bytes are not split.
        if (at + 8 + size > bytes.size())
            break;
        chunk.payload.assign (bytes.begin() + (long) at + 8, bytes.begin() + (long) (at + 8 + size));
        parts.chunks.push_back (chunk);
        // An odd size skips one pad byte. If an odd chunk ends the file without its pad, at lands
        // one past the end: a 3-byte chunk at 12 in a 23-byte file gives 12 + 8 + 3 + 1 = 24.
        at += 8 + size + (size & 1);
        if (at == bytes.size() + 1)
            ADD_FAILURE() << "missing pad byte after " << chunk.id;
    }
    return parts;
}
