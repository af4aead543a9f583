#pragma once

#include "files/CFile.h"

#include <vector>

/** A CFile with the RIFF chunk structure: the header, a stack of open chunks whose sizes are patched
    when they end (odd sizes padded to even), and forward chunk searches for reading.

    File positions are 64-bit. Every chunk read from a file must lie inside its parent chunk, or inside
    the file at the top level, so a crafted size can neither make a search loop nor send a read
    outside the file. Sizes written must fit the 32-bit size fields, or the write fails. */
class CRiffFile : public CFile
{
public:
    /** Four characters read as a little-endian integer. */
    static constexpr juce::uint32 fourCC (const char (&text)[5]) noexcept
    {
        return (juce::uint32) (unsigned char) text[0]
               | ((juce::uint32) (unsigned char) text[1] << 8)
               | ((juce::uint32) (unsigned char) text[2] << 16)
               | ((juce::uint32) (unsigned char) text[3] << 24);
    }

    static constexpr juce::uint32 riffId = 0x46464952;
    static constexpr juce::uint32 waveId = 0x45564157;
    static constexpr juce::uint32 listId = 0x5453494C;
    static constexpr juce::uint32 infoId = 0x4F464E49;
    static constexpr juce::uint32 icrdId = 0x44524349;
    static constexpr juce::uint32 fmtId = 0x20746D66;
    static constexpr juce::uint32 dataId = 0x61746164;
    static constexpr juce::uint32 cueId = 0x20657563;
    static constexpr juce::uint32 adtlId = 0x6C746461;
    static constexpr juce::uint32 lablId = 0x6C62616C;

    /** One open chunk. */
    struct Chunk
    {
        juce::int64 start = 0;   // file position of the chunk's identifier
        juce::uint32 id = 0;
        juce::uint32 size = 0;   // the chunk's size field

        bool isList() const noexcept { return id == listId; }
        juce::int64 dataStart() const noexcept { return start + (isList() ? 12 : 8); }
        juce::int64 end() const noexcept { return start + 8 + (juce::int64) size; }
        juce::int64 paddedEnd() const noexcept { return (end() + 1) & ~(juce::int64) 1; }
    };

    CRiffFile() = default;
    /** Closes the stream without ending chunks or patching sizes: a file that was not closed
        properly keeps zero sizes. */
    ~CRiffFile() override = default;

    /** In write mode ends every open chunk and patches the RIFF size; then closes. The first failure
        is returned. */
    int close() override;

    /** "RIFF", a zero size and "WAVE" at the start of a file open for writing. */
    int writeHeader();

    /** Reads "RIFF", the size and the form type (each stored when asked for). */
    int readHeader (juce::uint32* formType, juce::uint32* size);

    /** Writes the identifier and a zero size and makes the chunk the current one. */
    int beginChunk (juce::uint32 id);

    /** A "LIST" chunk of form type "adtl". */
    int beginAdtlList();

    /** Leaves the current chunk: in write mode pads an odd size and patches the size field; in both
        modes moves past the chunk. 0 when there is no chunk. */
    int endChunk();

    /** Reads the header of the next chunk and makes it the current one when it is valid and lies
        inside its parent (or the file). */
    bool readChunkHeader();

    /** Searches forward for the chunk; with rescan a failed pass is followed by one more from the data
        start of the current chunk (the first top-level chunk when none is open). The found chunk is
        current, the stream at its data. */
    bool findChunk (juce::uint32 id, bool rescan);

    /** The first "LIST" chunk of form type "INFO" from here on; the stream after its form type. */
    bool findInfoList();

    /** A read that must stay inside the current chunk (2 when it would not). */
    int readInChunk (size_t numBytes, void* destination);

    /** Moves to offset from the current chunk's data start; 3 without a chunk or outside it. */
    int seekInChunk (juce::int64 offset);

    /** Whether numBytes from position lie inside the current chunk (true without one). */
    bool fitsInChunk (juce::int64 position, juce::int64 numBytes) const;

    /** Each byte is a space, a digit, or an ASCII letter. */
    static bool isValidFourCC (juce::uint32 id) noexcept;

    int readIdAndSize (juce::uint32* id, juce::uint32* size);

    int writeUInt16 (juce::uint16 value);
    int writeUInt32 (juce::uint32 value);

    /** The innermost open chunk, or null. */
    const Chunk* getCurrentChunk() const noexcept { return chunks.empty() ? nullptr : &chunks.back(); }

    juce::int64 getDataStart() const noexcept;
    bool isList() const noexcept;

private:
    bool pass (juce::uint32 id);

    std::vector<Chunk> chunks;
    bool headerOk = false;

    JUCE_DECLARE_NON_COPYABLE (CRiffFile)
};
